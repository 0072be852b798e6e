#pragma once
// The main window: a multiple-document frame whose documents are image
// windows, with the menu bar, tool bar and status bar; it routes every
// command and holds the run-time capture options as check marks.

#include "app/UserPrompts.h"
#include "app/Workspace.h"
#include "capture/Pipeline.h"
#include "core/image/Bitmap.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QActionGroup;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;
class QStatusBar;
class QToolBar;
class QToolButton;
class ClipboardPaste;
class CursorPlacement;
class KeyRouter;
class TGIFImage;
class TImagefrm;

class TScreenfrm : public QMainWindow, public Workspace {
    Q_OBJECT
public:
    explicit TScreenfrm(QWidget* parent = nullptr);
    ~TScreenfrm() override;

    // Menus and their items, named as the commands are.
    QMenu* File1 = nullptr;
    QAction* Open1 = nullptr;
    QMenu* SaveAs1 = nullptr;
    QAction* Iconico1 = nullptr;
    QAction* Bitmapbmp1 = nullptr;
    QAction* GIFgif1 = nullptr;
    QAction* JPEGjpg1 = nullptr;
    QAction* Options1 = nullptr;
    QAction* Print1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Edit1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Paste1 = nullptr;
    QAction* Clearclipboard1 = nullptr;
    QMenu* Image1 = nullptr;
    QAction* GrabScreen = nullptr;
    QAction* GrabRectangle = nullptr;
    QAction* GrabWindow = nullptr;
    QAction* GrabActiveWindow1 = nullptr;
    QAction* GrabActiveWindowClient1 = nullptr;
    QAction* CustomRegion1 = nullptr;
    QAction* Client = nullptr;
    QAction* RecordGIF = nullptr;
    QMenu* Options2 = nullptr;
    QAction* CreateAnimatedGIF1 = nullptr;
    QMenu* CapturedImageColors1 = nullptr;
    QAction* Monochrome1 = nullptr;
    QAction* N16colors1 = nullptr;
    QAction* N256colors1 = nullptr;
    QAction* HighestPossible1 = nullptr;
    QAction* Include = nullptr;
    QAction* Autosize1 = nullptr;
    QMenu* DitherImage1 = nullptr;
    QAction* Monochrome2 = nullptr;
    QAction* N16colors = nullptr;
    QAction* N256colors = nullptr;
    QAction* Insertcursorinimage1 = nullptr;
    QAction* Configuration1 = nullptr;
    QMenu* Window1 = nullptr;
    QAction* Cascae1 = nullptr;
    QAction* Tile1 = nullptr;
    QAction* ArrangeIcons1 = nullptr;
    QAction* MinimizeAll1 = nullptr;
    QAction* N2 = nullptr;
    QAction* CloseAll = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Contents1 = nullptr;
    QAction* About1 = nullptr;

    // Tool bar.
    QToolBar* TB = nullptr;
    QAction* openb = nullptr;
    QAction* printb = nullptr;
    QAction* copyb = nullptr;
    QAction* pasteb = nullptr;
    QAction* screenb = nullptr;
    QAction* rectb = nullptr;
    QAction* wndb = nullptr;
    QAction* activeb = nullptr;
    QAction* AWClientb = nullptr;
    QAction* Custb = nullptr;
    QAction* Clientb = nullptr;
    QAction* recordb = nullptr;
    QAction* Helpb = nullptr;

    QStatusBar* info = nullptr;
    QMdiArea* mdi = nullptr;

    // The open and save dialogs (each remembers its last folder or name)
    // and the hidden GIF control that opening reads GIF files with.
    FileDialogRequest open;
    FileDialogRequest save;
    TGIFImage* iGif = nullptr;

    // Fields the commands share.
    core::Bitmap CaptureBmp;
    bool RectMode = false;
    bool CustomMode = false;
    bool WholeWindow = false;
    bool ClosingAll = false;
    // Record Area to GIF's fixed key (Ctrl+Shift+E), and the rate of the
    // last recording (frames per second) for the next.
    static constexpr int kRecordKey = 16384 + 8192 + 'E';
    int recordRate_ = 10;
    bool PlacingCursor = false;

    // What the subsystems ask of the main window.
    QWidget* mainWidget() override { return this; }
    QMdiArea* imageArea() const override { return mdi; }
    QString panelText(int panel) const override;
    void setPanelText(int panel, const QString& text) override;
    std::vector<TImagefrm*> imageWindows() const override;
    int imageWindowCount() const override { return int(images_.size()); }
    TImagefrm* activeImageWindow() const override;
    bool closingAll() const override { return ClosingAll; }
    bool placingCursor() const override { return PlacingCursor; }
    bool confirmClosing() const override;

    // A menu item's caption without its shortcut text.
    static QString caption(const QAction* item);
    // Assigns a capture item's key combination (a shortcut code, 0 for none).
    void setCaptureShortcut(QAction* item, int code);
    int shortcutOf(const QAction* item) const;
    KeyRouter& keys() const { return *keys_; }

    // Ends the program at once (File > Exit); replaceable for tests.
    std::function<void()> quitApplication;

    // The capture settings as they stand: the configuration dialog's
    // controls and the check marks of the Options menu. Throws
    // EConvertError when the delay is not a number.
    capture::CaptureOptions captureOptions() const;
    // The "Capture:" setting as the configuration dialog holds it.
    platform::CaptureScreen captureScreen() const;

    int GetColorCount(const core::Bitmap& bitmap) const override;
    void CheckAutosize(TImagefrm* window) const override;

    // Called by image windows as they come and go.
    void imageWindowCreated(TImagefrm* window) override;
    void imageWindowDestroyed(TImagefrm* window) override;

public slots:
    void DisplayHint(const QString& hint);
    void FormShow();
    void FormMouseMove();
    void File1Click();
    void Edit1Click();
    void Options2Click();
    void CreateAnimatedGIF1Click();
    void Window1Click();
    void Configuration1Click();
    void Copy1Click();
    void Paste1Click();
    void Clearclipboard1Click();
    // Create Duplicate as: the target is told by the item that sent it.
    void Monochrome2Click();
    void Insertcursorinimage1Click();
    void Open1Click();
    void Iconico1Click();
    void Bitmapbmp1Click();
    void GIFgif1Click();
    void JPEGjpg1Click();
    void Options1Click();
    void Cascae1Click();
    void Tile1Click();
    void ArrangeIcons1Click();
    void MinimizeAll1Click();
    void CloseAllClick();
    void Exit1Click();
    void printbClick();
    void printimg();
    void About1Click();
    void Contents1Click();
    // The direct captures; the source tells whole window from client area.
    void GrabScreenClick(QObject* Sender);
    void GrabActiveWindow1Click(QObject* Sender);
    // Include Cursor in Images, just clicked.
    void IncludeClick(bool checked);
    // The pointing captures; the source tells whole windows from client
    // areas.
    void GrabRectangleClick(QObject* Sender);
    void GrabWindowClick(QObject* Sender);
    void CustomRegion1Click(QObject* Sender);
    // Record Area to GIF: the area recorded, then played in a preview with
    // "Save...".
    void RecordGIFClick(QObject* Sender);

    // Whether closing the main window may go ahead: each image window is
    // asked in window order, then the exit question.
    bool FormCloseQuery();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenus();
    void createToolBar();
    void connectCaptures();
    void subWindowActivated(QMdiSubWindow* window);
    void cursorPlacementFinished();
    void endCursorPlacement();

    void placeOnScreen();
    void awaitFrame(int attempt);
    QMargins frameMargins() const;

    static constexpr int kOuterWidth = 516;
    static constexpr int kOuterHeight = 381;
    bool placed_ = false;
    QLabel* panels_[2] = {};
    std::vector<TImagefrm*> images_; // most recently activated first
    KeyRouter* keys_ = nullptr;
    ClipboardPaste* clipboard_ = nullptr;
    QActionGroup* depthGroup_ = nullptr;
    QPointer<CursorPlacement> cursorPlacement_;
    std::unique_ptr<QPrinter> printer_; // made at the first print; keeps the choices of the print dialog
};
