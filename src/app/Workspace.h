#pragma once
// What the subsystems need of the main window, which implements it: the
// image windows in their order, the active one, the status panels, the
// colour count and the few settings an image window reads. A subsystem asks
// this and never includes the main window.

#include <QString>

#include <vector>

class QMdiArea;
class QWidget;
class TImagefrm; // the image window (document/ChldSnap.h)

namespace core {
class Bitmap;
}

class Workspace {
public:
    // The main window itself: the owner of prompts and dialogs.
    virtual QWidget* mainWidget() = 0;
    // Where the image windows live.
    virtual QMdiArea* imageArea() const = 0;

    // Image windows, most recently activated first.
    virtual std::vector<TImagefrm*> imageWindows() const = 0;
    virtual int imageWindowCount() const = 0;
    virtual TImagefrm* activeImageWindow() const = 0;
    // Called by image windows as they come and go.
    virtual void imageWindowCreated(TImagefrm* window) = 0;
    virtual void imageWindowDestroyed(TImagefrm* window) = 0;

    // Status bar panels 0 (hints) and 1 (details of the image under the mouse).
    virtual QString panelText(int panel) const = 0;
    virtual void setPanelText(int panel, const QString& text) = 0;

    virtual int GetColorCount(const core::Bitmap& bitmap) const = 0;
    // Sizes the window to its picture when "Autosize Windows" is checked.
    virtual void CheckAutosize(TImagefrm* window) const = 0;

    // Close All is closing every window (it asks once for all).
    virtual bool closingAll() const = 0;
    // A cursor is being placed in an image window.
    virtual bool placingCursor() const = 0;
    // "Confirm closing of images." as the configuration dialog holds it now.
    virtual bool confirmClosing() const = 0;

protected:
    ~Workspace() = default;
};

// The running main window; null before it is made and once it is gone.
Workspace* workspace();
void setWorkspace(Workspace* workspace);
// The main window as a widget, for owning prompts; null without one.
QWidget* mainWindow();
