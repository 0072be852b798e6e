/*
 * Builds the main window's menus, tool bar and status panels. It binds menu items to key
 * combinations through a KeyRouter and runs most commands through runCommand, so a thrown error
 * becomes a message box. Capture menu items and their tool buttons share handlers that tell the
 * source apart. Image windows report their creation, activation and destruction here, and images_
 * keeps them with the most recently activated first. The copy, print and menu enabled states
 * follow from that list. Each menu's opening handler refreshes its items, and the key router runs
 * that handler before triggering an item.
 */
#include "shell/mainSnap.h"

#include "animation/AnimSnap.h"
#include "animation/GIFSnap.h"
#include "app/MemoryRelease.h"
#include "app/Program.h"
#include "app/ScreenFit.h"
#include "app/UserPrompts.h"
#include "capture/CustSnap.h"
#include "capture/DirectCaptures.h"
#include "capture/PointingCaptures.h"
#include "capture/RecordArea.h"
#include "capture/SessionLimits.h"
#include "document/ChldSnap.h"
#include "document/Clipboard.h"
#include "document/CursorInsertion.h"
#include "document/Duplicate.h"
#include "document/ImageControl.h"
#include "document/Printing.h"
#include "files/ImgFrmtSnap.h"
#include "files/OpenImage.h"
#include "files/SaveImage.h"
#include "gif/GIFImage.h"
#include "platform/Desktop.h"
#include "platform/DevicePixels.h"
#include "shell/AboutSnap.h"
#include "shell/ConfigSnap.h"
#include "shell/KeyRouter.h"
#include "shell/Launch.h"
#include "shell/ProgramWindows.h"
#include "shell/ShortcutCode.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrinter>
#include <QScreen>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>


TScreenfrm::TScreenfrm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Screenfrm"));
    setWindowTitle(tr("Glintor32 v1.0 BETA"));
    setWindowIcon(programIcon());
    setWorkspace(this);

    // Closing the window and the Exit item both end in this replaceable function, which by default
    // ends the event loop with status 0.
    quitApplication = [] { QCoreApplication::exit(0); };

    mdi = new QMdiArea(this);
    mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With tracking on, moves reach the viewport filter without a button held, so FormMouseMove
    // empties panel 1 as the mouse crosses the empty area.
    mdi->viewport()->setMouseTracking(true);
    mdi->viewport()->installEventFilter(this);
    setCentralWidget(mdi);
    // Each activation reorders images_, so the active window comes first.
    connect(mdi, &QMdiArea::subWindowActivated, this, &TScreenfrm::subWindowActivated);

    iGif = new TGIFImage(this);
    iGif->setObjectName(QStringLiteral("iGif"));
    iGif->setGeometry(0, 0, 41, 25);
    // Kept hidden here; it is only handed to openImage.
    iGif->SetVisible(false);
    iGif->hide();

    // Created before the menus, since createMenus binds the fixed shortcuts through it.
    keys_ = new KeyRouter(this);
    clipboard_ = new ClipboardPaste(this);
    qApp->installEventFilter(this); // hints of the controls the mouse enters
    createMenus();
    createToolBar();
    // connectCaptures routes the tool buttons as well as the items, so it must follow
    // createToolBar.
    connectCaptures();

    info = new QStatusBar(this);
    info->setSizeGripEnabled(true);
    // Panel 0 (270 wide) shows status hints and panel 1 (50 wide) is emptied on mouse movement;
    // panelText and setPanelText index them directly, so only 0 and 1 are valid.
    for (int i = 0; i < 2; ++i) {
        panels_[i] = new QLabel(info);
        panels_[i]->setFixedWidth(i == 0 ? 270 : 50);
        panels_[i]->setFrameShape(QFrame::Panel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        info->addWidget(panels_[i]);
    }
    setStatusBar(info);

    // On the primary monitor from the start: a window made elsewhere would
    // take that monitor's scale for its frame.
    resize(kOuterWidth, kOuterHeight);
    // Placement is repeated on the first show, once the window manager's frame can be measured.
    if (QGuiApplication::primaryScreen())
        placeOnScreen();
}

TScreenfrm::~TScreenfrm()
{
    // Cleared only if it still names this window, so another window registered later keeps its
    // place.
    if (workspace() == this)
        setWorkspace(nullptr);
    // Removed before any window goes, so no Enter event arrives while the image windows are taken
    // down.
    qApp->removeEventFilter(this);
    // Placing ends, and the pointer is free, before any window goes.
    endCursorPlacement();
    // Image windows tell us as they go; stop listening first.
    disconnect(mdi, nullptr, this, nullptr);
    for (TImagefrm* w : images_)
        w->detachFromMain();
    images_.clear();
}

void TScreenfrm::createMenus()
{
    QMenuBar* bar = menuBar();
    // A submenu's hint goes on its menuAction, the entry that stands for it in the parent menu or
    // menu bar.
    auto hinted = [](QMenu* m, const QString& hint) {
        m->menuAction()->setStatusTip(hint);
        return m;
    };
    auto menu = [&](QMenu* parent, std::nullptr_t, const QString& text, const QString& hint) {
        return hinted(parent->addMenu(text), hint);
    };
    auto topMenu = [&](std::nullptr_t, QMenuBar* top, const QString& text, const QString& hint) {
        return hinted(top->addMenu(text), hint);
    };
    // Each item's hint is its status tip, whose StatusTip events event() writes into panel 0.
    auto item = [](QMenu* m, const QString& text, const QString& hint) {
        QAction* a = m->addAction(text);
        a->setStatusTip(hint);
        return a;
    };

    File1 = topMenu(nullptr, bar, tr("&File"), tr("File Options"));
    Open1 = item(File1, tr("&Open..."), tr("Open an image"));
    SaveAs1 = menu(File1, nullptr, tr("&Save As..."), tr("Save current image"));
    Iconico1 = item(SaveAs1, tr("Icon (*.ico)"), QString());
    Bitmapbmp1 = item(SaveAs1, tr("Bitmap (*.bmp)"), QString());
    GIFgif1 = item(SaveAs1, tr("GIF (*.gif)"), QString());
    JPEGjpg1 = item(SaveAs1, tr("JPEG (*.jpg)"), QString());
    SaveAs1->addSeparator();
    Options1 = item(SaveAs1, tr("Save Options..."), QString());
    Print1 = item(File1, tr("&Print..."), tr("Print image"));
    File1->addSeparator();
    Exit1 = item(File1, tr("E&xit"), tr("Exit program"));

    Edit1 = topMenu(nullptr, bar, tr("&Edit"), tr("Editing image options"));
    Copy1 = item(Edit1, tr("&Copy"), tr("Copy to clipboard"));
    Copy1->setEnabled(false);
    Paste1 = item(Edit1, tr("&Paste to New"), tr("Paste clipboard image to new"));
    Edit1->addSeparator();
    Clearclipboard1 = item(Edit1, tr("Clea&r Clipboard"), QString());

    Image1 = topMenu(nullptr, bar, tr("Capture &Image"), tr("Capture image options"));
    GrabScreen = item(Image1, tr("Grab &Screen"), tr("Capture the entire screen"));
    GrabRectangle = item(Image1, tr("Grab &Rectangular Area"), tr("Capture a rectangular area"));
    GrabWindow = item(Image1, tr("Grab &Window"), tr("Capture a specific visible window"));
    Image1->addSeparator();
    GrabActiveWindow1 = item(Image1, tr("&Grab Active Window"), tr("Capture the active window"));
    GrabActiveWindowClient1 =
        item(Image1, tr("Grab Ac&tive Window Client"), tr("Capture the client area of active window"));
    Image1->addSeparator();
    CustomRegion1 = item(Image1, tr("&Custom Region..."), tr("Capture a defined pixel rectangle"));
    Client = item(Image1, tr("Client &Area"), tr("Capture just the client area of a window"));
    Image1->addSeparator();
    RecordGIF = item(Image1, tr("Record Area to &GIF..."), tr("Record an area of the screen as an animated GIF"));

    Options2 = topMenu(nullptr, bar, tr("&Options"), tr("Tools and options"));
    CreateAnimatedGIF1 =
        item(Options2, tr("&Create Animated GIF..."), tr("Use images to create an animated GIF"));
    Options2->addSeparator();
    CapturedImageColors1 =
        menu(Options2, nullptr, tr("Capture Images as"), tr("Color quality of images being captured"));
    Monochrome1 = item(CapturedImageColors1, tr("Monochrome"), QString());
    N16colors1 = item(CapturedImageColors1, tr("16 colors (4-bit)"), tr("Create 4-bit, 16 color images"));
    N256colors1 = item(CapturedImageColors1, tr("256 colors (8-bit)"), tr("Create 8-bit, 256 color images"));
    HighestPossible1 =
        item(CapturedImageColors1, tr("Highest (best quality)"), tr("Use the best quality possible"));
    // HighestPossible1 starts as the checked member, which captureOptions reads as the display's
    // own format.
    depthGroup_ = new QActionGroup(this);
    for (QAction* a : {Monochrome1, N16colors1, N256colors1, HighestPossible1}) {
        a->setCheckable(true);
        depthGroup_->addAction(a); // the group unchecks the other three
    }
    HighestPossible1->setChecked(true);
    Include = item(Options2, tr("&Include Cursor in Images"), tr("Include cursor image in capture"));
    Include->setCheckable(true);
    Autosize1 =
        item(Options2, tr("&Autosize Windows"), tr("Resize windows to fit the images being created"));
    Autosize1->setCheckable(true);
    Autosize1->setChecked(true);
    // The check mark is the option; a click inverts it.
    Options2->addSeparator();
    DitherImage1 = menu(Options2, nullptr, tr("Create Duplicate as..."), QString());
    Monochrome2 = item(DitherImage1, tr("Monochrome"), QString());
    N16colors = item(DitherImage1, tr("16 colors (4-bit)"), QString());
    N256colors = item(DitherImage1, tr("256 colors (8-bit)"), QString());
    Insertcursorinimage1 = item(Options2, tr("I&nsert Cursor in image..."), QString());
    Options2->addSeparator();
    Configuration1 = item(Options2, tr("Con&figuration..."), tr("Program configuration"));

    Window1 = topMenu(nullptr, bar, tr("&Window"), tr("Window options"));
    Cascae1 = item(Window1, tr("&Cascade"), tr("Cascade all the windows"));
    Tile1 = item(Window1, tr("&Tile"), tr("Tile the windows"));
    ArrangeIcons1 = item(Window1, tr("&Arrange Icons"), tr("Arrange Icons"));
    MinimizeAll1 = item(Window1, tr("&Minimize All"), QString());
    // The separator is kept so Window1Click can disable it with the arranging items.
    N2 = Window1->addSeparator();
    CloseAll = item(Window1, tr("C&lose All"), tr("Close all the windows"));

    Help1 = topMenu(nullptr, bar, tr("&Help"), tr("Help with this program"));
    Contents1 = item(Help1, tr("&Contents..."), tr("View help file"));
    Help1->addSeparator();
    About1 = item(Help1, tr("&About..."), tr("About this applicaiton"));

    // Opening a menu refreshes its items' enabled states; the key router runs the same handlers
    // before a bound item fires.
    connect(File1, &QMenu::aboutToShow, this, &TScreenfrm::File1Click);
    connect(Edit1, &QMenu::aboutToShow, this, &TScreenfrm::Edit1Click);
    connect(Options2, &QMenu::aboutToShow, this, &TScreenfrm::Options2Click);
    connect(Window1, &QMenu::aboutToShow, this, &TScreenfrm::Window1Click);
    connect(Cascae1, &QAction::triggered, this, &TScreenfrm::Cascae1Click);
    connect(Tile1, &QAction::triggered, this, &TScreenfrm::Tile1Click);
    connect(ArrangeIcons1, &QAction::triggered, this, &TScreenfrm::ArrangeIcons1Click);
    connect(MinimizeAll1, &QAction::triggered, this, &TScreenfrm::MinimizeAll1Click);
    connect(CloseAll, &QAction::triggered, this, &TScreenfrm::CloseAllClick);
    connect(Exit1, &QAction::triggered, this, &TScreenfrm::Exit1Click);
    connect(Configuration1, &QAction::triggered, this, &TScreenfrm::Configuration1Click);
    connect(CreateAnimatedGIF1, &QAction::triggered, this, &TScreenfrm::CreateAnimatedGIF1Click);
    connect(Copy1, &QAction::triggered, this, &TScreenfrm::Copy1Click);
    connect(Paste1, &QAction::triggered, this, &TScreenfrm::Paste1Click);
    connect(Clearclipboard1, &QAction::triggered, this, &TScreenfrm::Clearclipboard1Click);
    // All three duplicate items share one slot, which tells them apart through sender().
    for (QAction* a : {Monochrome2, N16colors, N256colors})
        connect(a, &QAction::triggered, this, &TScreenfrm::Monochrome2Click);
    connect(Insertcursorinimage1, &QAction::triggered, this, &TScreenfrm::Insertcursorinimage1Click);
    connect(Print1, &QAction::triggered, this, &TScreenfrm::printbClick);
    connect(Contents1, &QAction::triggered, this, &TScreenfrm::Contents1Click);
    connect(About1, &QAction::triggered, this, &TScreenfrm::About1Click);
    connect(Open1, &QAction::triggered, this, &TScreenfrm::Open1Click);
    connect(Iconico1, &QAction::triggered, this, &TScreenfrm::Iconico1Click);
    connect(Bitmapbmp1, &QAction::triggered, this, &TScreenfrm::Bitmapbmp1Click);
    connect(GIFgif1, &QAction::triggered, this, &TScreenfrm::GIFgif1Click);
    connect(JPEGjpg1, &QAction::triggered, this, &TScreenfrm::JPEGjpg1Click);
    connect(Options1, &QAction::triggered, this, &TScreenfrm::Options1Click);

    // Fixed shortcuts; the capture items get theirs from the settings.
    const auto fileMenu = [this] { File1Click(); };
    const auto editMenu = [this] { Edit1Click(); };
    // The tab divides the caption from the shortcut text, and caption() reads back the part before
    // it. Since 'O' is 0x4F, the virtual key of O, kCtrl + 'O' is 16463.
    auto fixed = [this](QAction* a, int code, std::function<void()> opening) {
        keys_->bind(a, code, std::move(opening));
        a->setText(caption(a) + QLatin1Char('\t') + shortcut::text(code));
    };
    // File1Click runs first, so Ctrl+P does nothing while no image window is open: Print1 is then
    // disabled and the router skips the trigger, though the key is still consumed.
    fixed(Open1, shortcut::kCtrl + 'O', fileMenu);
    fixed(Print1, shortcut::kCtrl + 'P', fileMenu);
    fixed(Exit1, shortcut::kCtrl + 'X', fileMenu);
    fixed(Copy1, shortcut::kCtrl + 'C', editMenu);
    fixed(Paste1, shortcut::kCtrl + 'V', editMenu);
    // Not one of the capture keys of the settings: it also stops a
    // recording from anywhere, so it stays the same.
    fixed(RecordGIF, kRecordKey, nullptr);
    // Capture items start unbound with code 0; LoadSettings binds them later through
    // setCaptureShortcut.
    for (QAction* a : {GrabScreen, GrabRectangle, GrabWindow, GrabActiveWindow1, GrabActiveWindowClient1,
                       CustomRegion1, Client})
        keys_->bind(a, 0, nullptr);
}

void TScreenfrm::createToolBar()
{
    TB = addToolBar(QStringLiteral("TB"));
    TB->setObjectName(QStringLiteral("TB"));
    TB->setMovable(false);
    TB->setFloatable(false);
    TB->setIconSize(QSize(16, 16));
    TB->setContextMenuPolicy(Qt::PreventContextMenu);
    TB->toggleViewAction()->setVisible(false);

    // The tool-bar pictures: image index k holds icon k + 1.
    QList<QIcon> images;
    // arg pads the number to two digits, so id 1 loads tb01.svg.
    for (int id = 1; id <= 14; ++id)
        images << QIcon(QStringLiteral(":/icons/tb%1.svg").arg(id, 2, 10, QLatin1Char('0')));

    auto button = [&](int image, const QString& hint) {
        // value() gives an empty icon for an index past the list, so such a button shows no
        // picture.
        QAction* a = TB->addAction(images.value(image), hintTip(hint));
        a->setToolTip(hintTip(hint));
        a->setStatusTip(hintStatus(hint));
        // widgetForAction may return null, so the width is set only when a button widget exists.
        if (QWidget* w = TB->widgetForAction(a))
            w->setFixedWidth(25);
        return a;
    };
    auto divider = [&] {
        auto* spacer = new QWidget(TB);
        spacer->setFixedWidth(8);
        TB->addWidget(spacer);
    };
    openb = button(0, tr("Open Image|Open an image file"));
    printb = button(2, tr("Print current image|Print current image"));
    divider();
    copyb = button(3, tr("Copy|Copy to the clipboard"));
    pasteb = button(4, tr("Paste|Paste from clipboard"));
    divider();
    screenb = button(5, tr("Grab Screen|Capture the entire screen to an image"));
    rectb = button(6, tr("Grab Rectangular Area|Select a rectangular area to capture"));
    wndb = button(7, tr("Grab Window|Capture specific visible window"));
    activeb = button(11, tr("Grab Active Window|Capture an image of the active window."));
    AWClientb = button(12, tr("Grab Active Window Client|Capture active window's client area."));
    Custb = button(8, tr("Custom Region|Capture a user defined custom region"));
    Clientb = button(9, tr("Client Area|Capture client area of a selected window"));
    recordb = button(13, tr("Record Area to GIF|Record an area of the screen as an animated GIF"));
    divider();
    Helpb = button(10, tr("About|About this program"));
    // The help button shows no tool tip, only its status text.
    if (QWidget* w = TB->widgetForAction(Helpb))
        w->installEventFilter(this);
    // Print and copy start disabled; imageWindowCreated and FormShow enable them once an image
    // window exists.
    printb->setEnabled(false);
    copyb->setEnabled(false);
    connect(copyb, &QAction::triggered, this, &TScreenfrm::Copy1Click);
    connect(pasteb, &QAction::triggered, this, &TScreenfrm::Paste1Click);
    connect(printb, &QAction::triggered, this, &TScreenfrm::printbClick);
    connect(Helpb, &QAction::triggered, this, &TScreenfrm::About1Click);
    connect(openb, &QAction::triggered, this, &TScreenfrm::Open1Click);
}

void TScreenfrm::connectCaptures()
{
    // Menu items, tool buttons and key combinations (which trigger the
    // items) reach the same handlers, which tell the source apart.
    const auto route = [this](QAction* source, void (TScreenfrm::*handler)(QObject*)) {
        // The source is captured by value, so the handler learns which item or button fired,
        // including a menu item the key router triggered.
        connect(source, &QAction::triggered, this, [this, source, handler] { (this->*handler)(source); });
    };
    for (QAction* a : {GrabScreen, screenb})
        route(a, &TScreenfrm::GrabScreenClick);
    // The whole-window and client variants share one handler, which compares the sender with
    // GrabActiveWindow1 and activeb.
    for (QAction* a : {GrabActiveWindow1, activeb, GrabActiveWindowClient1, AWClientb})
        route(a, &TScreenfrm::GrabActiveWindow1Click);
    connect(Include, &QAction::triggered, this, &TScreenfrm::IncludeClick);
    for (QAction* a : {GrabRectangle, rectb})
        route(a, &TScreenfrm::GrabRectangleClick);
    for (QAction* a : {GrabWindow, wndb, Client, Clientb})
        route(a, &TScreenfrm::GrabWindowClick);
    for (QAction* a : {CustomRegion1, Custb})
        route(a, &TScreenfrm::CustomRegion1Click);
    for (QAction* a : {RecordGIF, recordb})
        route(a, &TScreenfrm::RecordGIFClick);
}

capture::CaptureOptions TScreenfrm::captureOptions() const
{
    capture::CaptureOptions o;
    // Without the configuration dialog, hiding and delay keep the defaults of CaptureOptions.
    if (const TConfigfrm* config = program().Configfrm) {
        o.hideProgram = config->hideprog->isChecked();
        o.delayMs = capture::delayFromText(config->Delay->text());
    }
    o.screen = captureScreen();
    // The first checked depth wins; with Highest checked, the depth is the display's own pixel
    // format.
    o.depth = Monochrome1->isChecked()   ? core::PixelFormat::Bpp1
              : N16colors1->isChecked()  ? core::PixelFormat::Bpp4
              : N256colors1->isChecked() ? core::PixelFormat::Bpp8
                                         : platform::displayPixelFormat();
    o.includeCursor = Include->isChecked();
    return o;
}

platform::CaptureScreen TScreenfrm::captureScreen() const
{
    const TConfigfrm* config = program().Configfrm;
    // The combo box index is cast straight to the screen choice, so its entries follow the enum's
    // order; with no dialog the primary screen is used.
    return config ? platform::CaptureScreen(config->capture->currentIndex()) : platform::CaptureScreen::Primary;
}

void TScreenfrm::GrabScreenClick(QObject*)
{
    runCommand([this] { capture::GrabScreen(*this, CaptureBmp, captureOptions()); });
}

void TScreenfrm::GrabActiveWindow1Click(QObject* Sender)
{
    // whole is true for the item and button named for the active window, and false for the client
    // ones.
    const bool whole = Sender == GrabActiveWindow1 || Sender == activeb;
    runCommand([this, whole] { capture::GrabActiveWindow(*this, CaptureBmp, captureOptions(), whole); });
}

void TScreenfrm::IncludeClick(bool checked)
{
    // Where the session hides the pointer, the option stays off.
    if (checked && !platform::desktop().knowsPointer()) {
        // Unchecked before requireCursorImage runs, and that call goes through runCommand, so
        // anything it throws becomes an error box.
        Include->setChecked(false);
        runCommand(capture::requireCursorImage);
    }
}

void TScreenfrm::GrabRectangleClick(QObject*)
{
    runCommand([this] {
        const capture::CaptureOptions options = captureOptions();
        RectMode = true;
        capture::GrabRectangle(*this, CaptureBmp, options, program().Configfrm->coords->isChecked());
    });
}

void TScreenfrm::GrabWindowClick(QObject* Sender)
{
    const bool whole = Sender == GrabWindow || Sender == wndb;
    runCommand([this, whole] {
        const capture::CaptureOptions options = captureOptions();
        RectMode = false;
        WholeWindow = whole;
        // The guard clears WholeWindow on every exit from the lambda, a throw included, so the
        // flag is set only during the capture.
        const auto reset = qScopeGuard([this] { WholeWindow = false; });
        capture::GrabPickedWindow(*this, CaptureBmp, options, WholeWindow);
    });
}

void TScreenfrm::CustomRegion1Click(QObject*)
{
    runCommand([this] {
        // Cancelling the dialog ends the command before anything is hidden.
        // Its limits are those of the screen the capture will take.
        TCustfrm* dialog = program().Custfrm;
        platform::desktop().chooseCaptureScreen(captureScreen());
        dialog->fitToScreen();
        CenterOnMain(dialog);
        if (dialog->exec() != QDialog::Accepted)
            return;
        const capture::CaptureOptions options = captureOptions();
        // The window manager takes the dialog's frame off a moment later;
        // the frozen screen must not show it.
        platform::desktop().waitUntilHidden(platform::WindowId(dialog->winId()),
                                            capture::CaptureSession::kHideLimitMs);
        CustomMode = true;
        // The same guard pattern keeps CustomMode set only while the custom capture runs.
        const auto reset = qScopeGuard([this] { CustomMode = false; });
        capture::GrabCustomRegion(*this, CaptureBmp, options, *dialog);
    });
}

void TScreenfrm::RecordGIFClick(QObject*)
{
    runCommand([this] {
        const capture::CaptureOptions options = captureOptions();
        RectMode = true;
        // The recording is stopped by kRecordKey, passed both as a code and as its key sequence;
        // an empty result ends the command without a preview.
        std::optional<capture::RecordedGif> recorded =
            capture::RecordArea(*this, CaptureBmp, options, program().Configfrm->coords->isChecked(), recordRate_,
                                kRecordKey, shortcut::toKeySequence(kRecordKey));
        if (!recorded)
            return;
        // A local window with this as its second argument; it is destroyed when the lambda
        // returns.
        TAnimfrm preview(nullptr, this);
        preview.previewRecording(recorded->path);
    });
}

QString TScreenfrm::caption(const QAction* item)
{
    // Gives the text before the first tab, or the whole text when there is none.
    return item->text().section(QLatin1Char('\t'), 0, 0);
}

void TScreenfrm::setCaptureShortcut(QAction* item, int code)
{
    keys_->bind(item, code, nullptr);
    const QString text = caption(item);
    // Rebuilding from the caption leaves a single shortcut part however often the code changes;
    // code 0 leaves the bare caption.
    item->setText(code ? text + QLatin1Char('\t') + shortcut::text(code) : text);
}

// The code the router holds for the item, 0 when it is unbound.
int TScreenfrm::shortcutOf(const QAction* item) const { return keys_->codeOf(item); }

QString TScreenfrm::panelText(int panel) const { return panels_[panel]->text(); }

void TScreenfrm::setPanelText(int panel, const QString& text) { panels_[panel]->setText(text); }

// Returns a copy, so callers can close windows while iterating even as images_ shrinks.
std::vector<TImagefrm*> TScreenfrm::imageWindows() const { return images_; }

TImagefrm* TScreenfrm::activeImageWindow() const
{
    // The MDI area has no active window while the program is in the
    // background; the most recently activated one still is the active one.
    if (auto* w = qobject_cast<TImagefrm*>(mdi->activeSubWindow()))
        return w;
    return images_.empty() ? nullptr : images_.front();
}

bool TScreenfrm::confirmClosing() const
{
    // Closing is confirmed only when the configuration dialog exists and its box is checked.
    return program().Configfrm && program().Configfrm->confirm->isChecked();
}

int TScreenfrm::GetColorCount(const core::Bitmap& bitmap) const { return core::colorCount(bitmap); }

void TScreenfrm::CheckAutosize(TImagefrm* window) const
{
    // fitToImage runs only while Autosize1 is checked, as it is from start-up.
    if (Autosize1->isChecked())
        window->fitToImage();
}

void TScreenfrm::imageWindowCreated(TImagefrm* window)
{
    // A new window goes to the front, as the most recent one.
    images_.insert(images_.begin(), window);
    Copy1->setEnabled(true);
    printb->setEnabled(true);
    copyb->setEnabled(true);
}

void TScreenfrm::imageWindowDestroyed(TImagefrm* window)
{
    // The window still counts itself: it is the last one when the count is 1.
    if (images_.size() == 1 && images_.front() == window) {
        Copy1->setEnabled(false);
        copyb->setEnabled(false);
        printb->setEnabled(false);
    }
    // Erase-remove drops every entry for the window; an unknown window leaves the list unchanged.
    images_.erase(std::remove(images_.begin(), images_.end(), window), images_.end());
    // The window's pictures go with it.
    releaseFreedMemorySoon();
}

void TScreenfrm::subWindowActivated(QMdiSubWindow* window)
{
    auto* image = qobject_cast<TImagefrm*>(window);
    // rotate moves the activated window to the front and keeps the others in order: [A, B, C] with
    // C activated becomes [C, A, B]. A null or non-image window is not found and changes nothing.
    const auto it = std::find(images_.begin(), images_.end(), image);
    if (it != images_.end())
        std::rotate(images_.begin(), it, it + 1);
}

// Only the part after the bar reaches the panel, so a "tip|status" hint shows its status text.
void TScreenfrm::DisplayHint(const QString& hint) { setPanelText(0, hintStatus(hint)); }

bool TScreenfrm::event(QEvent* event)
{
    // Handled here and reported as done, so the text lands in panel 0 and not in QMainWindow's own
    // status handling.
    if (event->type() == QEvent::StatusTip) {
        DisplayHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool TScreenfrm::eventFilter(QObject* watched, QEvent* event)
{
    // The application-wide filter sees Enter events of every widget; only those inside this window
    // change the hint.
    if (event->type() == QEvent::Enter && watched->isWidgetType()) {
        // The hint of the control under the mouse: its own, else the nearest
        // one up its parent chain; none empties the panel.
        auto* w = static_cast<QWidget*>(watched);
        if (w->window() == this) {
            QString hint;
            for (; w && hint.isEmpty(); w = w->parentWidget())
                hint = w->statusTip();
            DisplayHint(hint);
        }
        return false;
    }
    if (event->type() == QEvent::ToolTip && watched == TB->widgetForAction(Helpb))
        return true;
    if (event->type() == QEvent::MouseMove && watched == mdi->viewport())
        FormMouseMove();
    // Enter events are returned false above and everything else passes on, so the widgets still
    // receive them.
    return QMainWindow::eventFilter(watched, event);
}

void TScreenfrm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // placed_ limits placing to the first show; later shows only refresh the buttons.
    if (!placed_) {
        placed_ = true;
        placeOnScreen();
        awaitFrame(0);
    }
    FormShow();
}

QMargins TScreenfrm::frameMargins() const
{
    // Each margin is the gap between the outer frame and the client area; before the window
    // manager frames the window the two match and the margins are null.
    const QRect inner = geometry(), outer = frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

void TScreenfrm::placeOnScreen()
{
    // Outer size 516 x 381, centred on the primary monitor; where the
    // screen is smaller, as much as it holds, from its top-left.
    QScreen* on = platform::screenOf(platform::desktop().monitors().front());
    setScreen(on);
    const QRect screen = on->geometry(), room = on->availableGeometry();
    const QMargins frame = frameMargins();
    // The outer size is clamped to the available area, and resize takes the inner size. Example:
    // with an available height of 300, below the outer height, and margins 30 on top and 4 below,
    // the outer height is 300 and resize gets 300 − 30 − 4 = 266.
    const QSize outer = QSize(kOuterWidth, kOuterHeight).boundedTo(room.size());
    resize(outer.width() - frame.left() - frame.right(), outer.height() - frame.top() - frame.bottom());
    // The centre comes from the screen's full geometry, not from its available area.
    const QRect centred(QPoint(screen.left() + (screen.width() - outer.width()) / 2,
                               screen.top() + (screen.height() - outer.height()) / 2),
                        outer);
    move(keptWithin(room, centred).topLeft());
}

void TScreenfrm::awaitFrame(int attempt)
{
    // The window manager frames the window a moment after it is shown, and
    // Qt learns the frame's size without telling us: look again shortly.
    if (!frameMargins().isNull()) {
        // With the margins known, the window is placed again at its true outer size, and no
        // further checks are scheduled.
        placeOnScreen();
        return;
    }
    // Up to 50 rechecks 20 ms apart, about one second; if no frame appears, the window stays where
    // earlier placement put it.
    if (attempt < 50)
        QTimer::singleShot(20, this, [this, attempt] { awaitFrame(attempt + 1); });
}

void TScreenfrm::FormShow()
{
    const bool any = !images_.empty();
    // Each show brings the print and copy buttons in line with the window list.
    printb->setEnabled(any);
    copyb->setEnabled(any);
}

void TScreenfrm::FormMouseMove() { setPanelText(1, QString()); }

void TScreenfrm::File1Click()
{
    // Save As and Print need an image window; Open and Exit stay enabled.
    const bool any = !images_.empty();
    SaveAs1->menuAction()->setEnabled(any);
    Print1->setEnabled(any);
}

void TScreenfrm::Edit1Click()
{
    // Another program may take its time to say what it holds: the items
    // change when it has.
    clipboard_->askForPicture([this](bool picture) {
        Paste1->setEnabled(picture);
        pasteb->setEnabled(picture);
    });
}

void TScreenfrm::Options2Click()
{
    const int count = imageWindowCount();
    // The animation builder is offered only from two image windows up, the duplicate and cursor
    // items from one.
    CreateAnimatedGIF1->setEnabled(count >= 2);
    DitherImage1->menuAction()->setEnabled(count >= 1);
    Insertcursorinimage1->setEnabled(count >= 1);
}

void TScreenfrm::CreateAnimatedGIF1Click()
{
    runCommand([] { showAnimationBuilder(*program().Animationfrm); });
}

void TScreenfrm::Window1Click()
{
    // Arranging needs something to arrange; Close All does nothing without windows.
    const bool any = !images_.empty();
    for (QAction* a : {Cascae1, Tile1, ArrangeIcons1, MinimizeAll1, N2})
        a->setEnabled(any);
}

void TScreenfrm::Configuration1Click()
{
    runCommand([] {
        // Centred before exec; CenterOnMain also centres it once more as it shows, when its size
        // is final.
        CenterOnMain(program().Configfrm);
        program().Configfrm->exec();
    });
}

void TScreenfrm::Copy1Click()
{
    runCommand([this] {
        // Without an image window the copy does nothing and paste keeps its state.
        TImagefrm* w = activeImageWindow();
        if (!w)
            return;
        CopyToClipboard(w->bitmap());
        // After a copy the clipboard holds a picture, so paste is enabled without asking it.
        Paste1->setEnabled(true);
        pasteb->setEnabled(true);
    });
}

void TScreenfrm::Paste1Click()
{
    clipboard_->pasteToNew();
}

void TScreenfrm::Clearclipboard1Click()
{
    ClearClipboard();
    Paste1->setEnabled(false);
    pasteb->setEnabled(false);
}

void TScreenfrm::Monochrome2Click()
{
    const QObject* item = sender();
    // Anything but the 16- and 256-colour items reduces to monochrome, Monochrome2 included.
    const core::ReduceTarget target = item == N16colors    ? core::ReduceTarget::Colors16
                                      : item == N256colors ? core::ReduceTarget::Colors256
                                                           : core::ReduceTarget::Monochrome;
    runCommand([this, target] {
        if (TImagefrm* w = activeImageWindow())
            CreateDuplicate(*w, target);
    });
}

void TScreenfrm::Insertcursorinimage1Click()
{
    runCommand([this] {
        TImagefrm* w = activeImageWindow();
        if (!w)
            return;
        endCursorPlacement(); // one placement at a time
        cursorPlacement_ = StartCursorInsertion(*w, this);
        // A null result means no placement started, and PlacingCursor stays false.
        if (!cursorPlacement_)
            return;
        PlacingCursor = true;
        // finished clears the flag and releases the placement object through
        // cursorPlacementFinished.
        connect(cursorPlacement_, &CursorPlacement::finished, this, &TScreenfrm::cursorPlacementFinished);
    });
}

void TScreenfrm::endCursorPlacement()
{
    // With no placement running, this only clears the flag.
    delete cursorPlacement_;
    PlacingCursor = false;
}

void TScreenfrm::cursorPlacementFinished()
{
    PlacingCursor = false;
    // deleteLater, because the object is still emitting the signal that called here; deleting it
    // at once would free the sender mid-emission.
    if (cursorPlacement_)
        cursorPlacement_->deleteLater();
    cursorPlacement_ = nullptr;
}

void TScreenfrm::Open1Click()
{
    runCommand([this] { openImage(this, open, *iGif); });
}

void TScreenfrm::Iconico1Click()
{
    runCommand([this] { saveAsIcon(this, save, activeImageWindow()); });
}

void TScreenfrm::Bitmapbmp1Click()
{
    runCommand([this] { saveAsBitmap(this, save, activeImageWindow(), *program().ImgFormat); });
}

void TScreenfrm::GIFgif1Click()
{
    runCommand([this] { saveAsGif(this, save, activeImageWindow(), *program().ImgFormat); });
}

void TScreenfrm::JPEGjpg1Click()
{
    runCommand([this] { saveAsJpeg(this, save, activeImageWindow(), *program().ImgFormat); });
}

void TScreenfrm::Options1Click()
{
    runCommand([] {
        CenterOnMain(program().ImgFormat);
        program().ImgFormat->exec();
    });
}

void TScreenfrm::Cascae1Click() { mdi->cascadeSubWindows(); }

void TScreenfrm::Tile1Click()
{
    // Horizontal tiling: windows side by side in columns, each column split
    // into rows, filling the frame.
    std::vector<QMdiSubWindow*> tiles;
    // StackingOrder lists the bottom window first, so the topmost window takes the last tile.
    for (QMdiSubWindow* w : mdi->subWindowList(QMdiArea::StackingOrder))
        if (w->isVisible() && !w->isMinimized())
            tiles.push_back(w);
    if (tiles.empty())
        return;
    const int n = int(tiles.size());
    const QRect area = mdi->viewport()->rect();
    const int columns = std::max(1, int(std::sqrt(double(n))));
    int index = 0;
    for (int c = 0; c < columns; ++c) {
        // The n % columns extra windows go to the last columns. Example: 5 windows give 2 columns;
        // column 0 gets 5 / 2 = 2 rows, and column 1, the last 5 % 2 = 1 column, gets 3.
        const int rows = n / columns + (c >= columns - n % columns ? 1 : 0);
        // Edges come from proportions of the full width, so neighbouring tiles share an edge and
        // the last one ends at the viewport's width.
        const int x0 = area.width() * c / columns, x1 = area.width() * (c + 1) / columns;
        for (int r = 0; r < rows; ++r, ++index) {
            const int y0 = area.height() * r / rows, y1 = area.height() * (r + 1) / rows;
            // showNormal first, so a maximised window takes its tile geometry.
            tiles[std::size_t(index)]->showNormal();
            tiles[std::size_t(index)]->setGeometry(x0, y0, x1 - x0, y1 - y0);
        }
    }
}

void TScreenfrm::ArrangeIcons1Click()
{
    // Minimised windows in rows along the bottom of the frame, left to right.
    const QRect area = mdi->viewport()->rect();
    // x runs along the current row, and rowBottom is that row's lower edge, starting at the
    // viewport's bottom.
    int x = 0, rowBottom = area.height();
    for (QMdiSubWindow* w : mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isMinimized())
            continue;
        const QSize s = w->size();
        // A window that does not fit starts a new row raised by its own height; the first window
        // of a row is placed even when wider than the area.
        if (x > 0 && x + s.width() > area.width()) {
            x = 0;
            rowBottom -= s.height();
        }
        w->move(x, rowBottom - s.height());
        x += s.width();
    }
}

void TScreenfrm::MinimizeAll1Click()
{
    const auto windows = imageWindows();
    // Minimised from the least recently activated window to the most recent.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        (*it)->showMinimized();
}

void TScreenfrm::CloseAllClick()
{
    // Without image windows nothing is asked.
    if (images_.empty())
        return;
    // ClosingAll stays true while the question is open and the windows close, and is false again
    // afterwards.
    ClosingAll = true;
    const bool yes = prompts().question(this, tr("Confirmation"),
                                        tr("If you have not saved, all your current images will be lost.  Are "
                                           "you sure you would like to close all the windows?"));
    // On yes the windows close over a copy of the list, as each one leaves images_ while it goes.
    if (yes)
        for (TImagefrm* w : imageWindows())
            w->close();
    ClosingAll = false;
}

void TScreenfrm::Exit1Click() { quitApplication(); }

void TScreenfrm::printbClick() { printimg(); }

void TScreenfrm::printimg()
{
    runCommand([this] {
        const TImagefrm* window = activeImageWindow();
        if (!window)
            return;
        // Made on first use and kept, so later prints reuse the same QPrinter and its settings.
        if (!printer_)
            printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printPicture(this, *printer_, window->bitmap(), window->Image->transparent());
    });
}

void TScreenfrm::About1Click()
{
    runCommand([] {
        CenterOnMain(program().Aboutfrm);
        program().Aboutfrm->exec();
    });
}

void TScreenfrm::Contents1Click() { runCommand([] { openHelp(); }); }

bool TScreenfrm::FormCloseQuery()
{
    // Every image window is asked first, and the first refusal cancels the exit without asking the
    // rest.
    for (TImagefrm* w : imageWindows())
        if (!w->FormCloseQuery())
            return false;
    // Then the exit is confirmed only while image windows are still open.
    if (!images_.empty() &&
        !prompts().question(this, tr("Confirmation"),
                            tr("If you have not saved, all your current images will be lost.  Are you sure you "
                               "want to exit?")))
        return false;
    return true;
}

void TScreenfrm::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        // An ignored close leaves the window open and the program running.
        event->ignore();
        return;
    }
    event->accept();
    // An accepted close ends in quitApplication, the same call as Exit.
    quitApplication();
}
