#pragma once
// The program-wide references to the single-instance windows, start-up,
// and the error report every command ends in.

#include <QString>

#include <exception>
#include <functional>
#include <memory>

class DialogFrames;
class QIcon;
class QWidget;
class TScreenfrm;
class TConfigfrm;
class TAboutfrm;
class TImgFormat;
class TTransparentfrm;
class TAnimationfrm;
class TAnimfrm;
class TCustfrm;

struct Program {
    TScreenfrm* Screenfrm = nullptr;
    TImgFormat* ImgFormat = nullptr;
    TCustfrm* Custfrm = nullptr;
    TConfigfrm* Configfrm = nullptr;
    TAnimationfrm* Animationfrm = nullptr;
    TAnimfrm* Animfrm = nullptr;
    TTransparentfrm* Transparentfrm = nullptr;
    TAboutfrm* Aboutfrm = nullptr;
};

// The running program's windows (all null before start-up).
Program& program();

// Start-up: the main window, then the single-instance dialogs (hidden), then
// the settings. Destroying the result closes the program's windows.
class ProgramWindows {
public:
    ProgramWindows();
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;
    TScreenfrm& main() const;

private:
    std::unique_ptr<DialogFrames> dialogFrames_;
    std::unique_ptr<TScreenfrm> main_;
};

// The program's icon, read once, for the main window and every image window.
const QIcon& programIcon();

// "Glintor32": heads error boxes.
QString applicationTitle();

// The error report: the message in a box captioned with the application
// title, with the error icon; the text set's full stop ("." or "。") is added
// after a letter or digit (any last character whose code is above that of
// ".", with "。" and full-width punctuation counting as their ASCII forms).
void ReportError(const QString& message);
QString errorText(const QString& message);

// Runs a command; a failure ends it and is reported. The program goes on.
void runCommand(const std::function<void()>& command);

// A hint "tooltip|status text": the tool tip before the bar, the status
// text after it (each the whole hint when there is no bar).
QString hintTip(const QString& hint);
QString hintStatus(const QString& hint);

// Places a dialog centred on the main window (outer sizes).
void CenterOnMain(QWidget* dialog);
