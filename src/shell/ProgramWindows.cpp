/*
 * Builds the program's windows in a fixed order and records each in the program-wide Program
 * instance. The main window comes first, because every dialog is created as its child. The dialogs
 * follow, then the settings, which fill the configuration dialog's controls. Destruction clears
 * the references before the main window, and with it its child dialogs, is deleted.
 */
#include "shell/ProgramWindows.h"

#include "animation/AnimSnap.h"
#include "animation/GIFSnap.h"
#include "app/DialogFrames.h"
#include "app/Program.h"
#include "capture/CustSnap.h"
#include "files/ImgFrmtSnap.h"
#include "files/TranspSnap.h"
#include "shell/AboutSnap.h"
#include "shell/AppStyle.h"
#include "shell/ConfigSnap.h"
#include "shell/RegSnap.h"
#include "shell/mainSnap.h"

Program& program()
{
    static Program p;
    return p;
}

ProgramWindows::ProgramWindows()
{
    dialogFrames_ = std::make_unique<DialogFrames>();
    useCachedStandardIcons();
    main_ = std::make_unique<TScreenfrm>();
    program().Screenfrm = main_.get();
    main_->show();
    program().ImgFormat = new TImgFormat(main_.get());
    program().Custfrm = new TCustfrm(main_.get());
    program().Configfrm = new TConfigfrm(main_.get());
    program().Animationfrm = new TAnimationfrm(main_.get());
    // TAnimationfrm is both parent and second argument of the animation window, and keeps it as
    // its Animfrm.
    program().Animfrm = new TAnimfrm(program().Animationfrm, program().Animationfrm);
    program().Animationfrm->Animfrm = program().Animfrm;
    program().Transparentfrm = new TTransparentfrm(main_.get());
    program().Aboutfrm = new TAboutfrm(main_.get());
    // The colour picker serves the save options and the builder.
    program().ImgFormat->Transparentfrm = program().Transparentfrm;
    program().Animationfrm->Transparentfrm = program().Transparentfrm;
    // A store that cannot be read or written is reported; the program starts.
    runCommand([] { LoadSettings(); });
}

ProgramWindows::~ProgramWindows()
{
    // Cleared first, so callbacks that check program().Screenfrm find null while the windows are
    // destroyed.
    program() = Program{};
    main_.reset();
}

TScreenfrm& ProgramWindows::main() const { return *main_; }
