#pragma once
// The program-wide references to the single-instance windows, and
// start-up. Only the main window, main() and the tests reach the windows
// through these; the subsystems are handed what they need.

#include <memory>

class DialogFrames;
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
