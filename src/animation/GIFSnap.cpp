/*
 * The GIF builder dialog assembles the open image windows into an animated GIF. FormShow lists up
 * to kMaxFrames windows and readies each window's FrameDefs: defaults for a window with no GIF
 * attributes, the current picture with kept attributes for an edited one. Selecting an entry makes
 * its window CurChildfrm and loads the panel with loading_ set, so the change slots do not write
 * back. Edits then go to that window's FrameDefs. AssembleAnimation reads them in list order for
 * the preview window and for saving. FormHide resets every FrameDefs from GIFInfo, so only a saved
 * file outlasts the dialog.
 */
#include "animation/GIFSnap.h"

#include "animation/AnimSnap.h"
#include "animation/FrameList.h"
#include "app/Program.h"
#include "app/ScreenFit.h"
#include "app/SpinEdit.h"
#include "app/Workspace.h"
#include "core/Error.h"
#include "core/gif/GifWriter.h"
#include "document/ChldSnap.h"
#include "files/TranspSnap.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

// A list entry stands for its own image window, whatever its caption.
class FrameItem : public QListWidgetItem {
public:
    // The caption is the window's file name part when listed. The QPointer turns null when the
    // window closes, and windowAt then gives null for the entry.
    explicit FrameItem(TImagefrm* window) : QListWidgetItem(window->fileNamePart()), window(window) {}
    QPointer<TImagefrm> window;
};

// The file keeps offsets, delays (in hundredths) and the loop count in 16
// bits: the fields offer what it can hold.
constexpr int kMaxOffset = 65535;
// 65535 hundredths of a second is 655350 milliseconds, the unit the delay field shows.
constexpr int kMaxDelay = 655350;
constexpr int kMaxLoops = 65535;
constexpr int kMaxSpeed = 100000;
constexpr int kCommentLength = 255;
// A frame's transparent colour while none is picked: no colour at all, so
// that nothing of the picture is taken for it.
constexpr core::Color kNoColorPicked = 0xFFFFFFFFu;

QSpinBox* spinEdit(int minimum, int maximum, QWidget* parent)
{
    // Returned as a plain QSpinBox so callers only need the base type.
    auto* spin = new SpinEdit(parent);
    spin->setRange(minimum, maximum);
    return spin;
}

// A field that only shows a number, greyed.
QLineEdit* shownOnly(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    // Read-only and out of the focus chain; painting the base in the window colour makes it look
    // greyed.
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    edit->setPalette(p);
    return edit;
}

// The window's FrameDefs for its current picture, keeping the rest of its
// GIF attributes: the picture was edited since they were read or written.
void offerCurrentPicture(TImagefrm* form)
{
    // Offsets, delay, disposal, transparency and comment come from GIFInfo; only the picture and
    // its size are replaced.
    core::gif::TFrameInfo& defs = form->FrameDefs;
    defs = form->GIFInfo;
    defs.Bitmap = std::make_shared<core::Bitmap>(form->bitmap().share());
    defs.Width = defs.Bitmap->width();
    defs.Height = defs.Bitmap->height();
}

} // namespace

QString gifErrorText()
{
    // Shared by the preview window and saving.
    return TAnimationfrm::tr("Could not create the GIF animation.  Make sure the images are valid, i.e. there are no "
                             "more than 256 colors per image.");
}

// Shown on construction. The destructor resets the bar to 0 and hides it, also when an exception
// leaves the scope.
ProgressShown::ProgressShown(QProgressBar* bar) : bar_(bar) { bar_->show(); }

ProgressShown::~ProgressShown()
{
    bar_->setValue(0);
    bar_->hide();
}

TAnimationfrm::TAnimationfrm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Animationfrm"));
    setWindowTitle(tr("Create GIF Animation"));
    setModal(true);
    buildControls();

    Save.filter = dialogFilter(tr("GIF File (*.gif)") + QStringLiteral("|*.gif"));
    Save.hideFilterDetails = true;
    Save.defaultSuffix = QStringLiteral("gif");
    // confirmOverwrite is off for this save dialog.
    Save.confirmOverwrite = false;

    connect(ImageLB, &QListWidget::currentRowChanged, this, &TAnimationfrm::ImageLBClick);
    connect(ImageLB, &FrameList::dragStarted, this, &TAnimationfrm::ImageLBMouseDown);
    connect(ImageLB, &FrameList::dropped, this, &TAnimationfrm::ImageLBDragDrop);
    connect(Remove, &QPushButton::clicked, this, &TAnimationfrm::RemoveClick);
    connect(interlacedcb, &QCheckBox::toggled, this, &TAnimationfrm::interlacedcbClick);
    connect(transparentcb, &QCheckBox::toggled, this, &TAnimationfrm::transparentcbClick);
    connect(Colorb, &QPushButton::clicked, this, &TAnimationfrm::ColorbClick);
    connect(Commentb, &QPushButton::clicked, this, &TAnimationfrm::CommentbClick);
    connect(leftb, &QSpinBox::valueChanged, this, &TAnimationfrm::leftbChange);
    connect(topb, &QSpinBox::valueChanged, this, &TAnimationfrm::topbChange);
    connect(delayv, &QSpinBox::valueChanged, this, &TAnimationfrm::delayvChange);
    connect(DCombo, &QComboBox::currentIndexChanged, this, &TAnimationfrm::DComboChange);
    connect(ApplyToAllb, &QPushButton::clicked, this, &TAnimationfrm::ApplyToAllbClick);
    connect(LoopAnim, &QCheckBox::toggled, this, &TAnimationfrm::LoopAnimClick);
    connect(ViewAnimb, &QPushButton::clicked, this, &TAnimationfrm::ViewAnimbClick);
    connect(SaveAnimb, &QPushButton::clicked, this, &TAnimationfrm::SaveAnimbClick);
    connect(Close, &QPushButton::clicked, this, &TAnimationfrm::CloseClick);
}

void TAnimationfrm::buildControls()
{
    Label12 = new QLabel(tr("Note that GIF images are limited to a maximum of 256 colors.  If you try to view or save "
                            "an animation that contains an image which does not follow this rule, it will fail."),
                         this);
    Label12->setWordWrap(true);

    GroupBox1 = new QGroupBox(tr("Images to Assemble"), this);
    Label1 = new QLabel(tr("Images (in animation frame order)"), GroupBox1);
    ImageLB = new FrameList(GroupBox1);
    ImageLB->setObjectName(QStringLiteral("ImageLB"));
    Label1->setBuddy(ImageLB);
    Remove = new QPushButton(tr("Remove"), GroupBox1);
    Label6 = new QLabel(tr("Properties of currently selected frame:"), GroupBox1);

    DispOptions = new QGroupBox(tr("Display Options"), GroupBox1);
    interlacedcb = new QCheckBox(tr("Interlaced"), DispOptions);
    transparentcb = new QCheckBox(tr("Transparent"), DispOptions);
    Colorb = new QPushButton(tr("Color..."), DispOptions);
    // Enabled only while Transparent is checked; transparentcbClick and ImageLBClick keep it in
    // step.
    Colorb->setEnabled(false);
    Commentb = new QPushButton(tr("Comment..."), DispOptions);
    leftb = spinEdit(0, kMaxOffset, DispOptions);
    topb = spinEdit(0, kMaxOffset, DispOptions);
    widthb = shownOnly(DispOptions);
    heightb = shownOnly(DispOptions);
    auto* disp = new QGridLayout(DispOptions);
    disp->addWidget(interlacedcb, 0, 0);
    disp->addWidget(transparentcb, 1, 0);
    disp->addWidget(Colorb, 2, 0);
    disp->addWidget(Commentb, 3, 0);
    const std::pair<QString, QWidget*> fields[] = {
        {tr("Left:"), leftb}, {tr("Top:"), topb}, {tr("Width:"), widthb}, {tr("Height:"), heightb}};
    int row = 0;
    for (const auto& [caption, field] : fields) {
        auto* label = new QLabel(caption, DispOptions);
        label->setBuddy(field);
        disp->addWidget(label, row, 1, Qt::AlignRight);
        disp->addWidget(field, row++, 2);
    }

    FrameAnim = new QGroupBox(tr("Frame Animation"), GroupBox1);
    // The delay steps by 100 milliseconds.
    delayv = spinEdit(0, kMaxDelay, FrameAnim);
    delayv->setSingleStep(100);
    DCombo = new QComboBox(FrameAnim);
    // The entry index is the disposal value 0 to 3; ImageLBClick, DComboChange and
    // ApplyToAllbClick rely on that.
    DCombo->addItems({tr("None"), tr("Do Nothing"), tr("Replace Background"), tr("Restore Frame")});
    DCombo->setCurrentIndex(0);
    auto* frame = new QVBoxLayout(FrameAnim);
    auto* delayCaption = new QLabel(tr("Delay before drawing next image"), FrameAnim);
    delayCaption->setBuddy(delayv);
    frame->addWidget(delayCaption);
    auto* delayRow = new QHBoxLayout;
    delayRow->addWidget(delayv, 1);
    delayRow->addWidget(new QLabel(tr("(milli seconds)"), FrameAnim));
    frame->addLayout(delayRow);
    auto* disposalCaption = new QLabel(tr("Disposal method"), FrameAnim);
    disposalCaption->setBuddy(DCombo);
    frame->addWidget(disposalCaption);
    frame->addWidget(DCombo);
    frame->addWidget(new QLabel(tr("before drawing the next image"), FrameAnim));
    frame->addStretch();

    ApplyToAllb = new QPushButton(tr("Apply properties to ALL"), GroupBox1);

    auto* listRow = new QHBoxLayout;
    listRow->addWidget(ImageLB, 1);
    auto* removeColumn = new QVBoxLayout;
    removeColumn->addWidget(Remove);
    removeColumn->addStretch();
    listRow->addLayout(removeColumn);
    auto* panels = new QHBoxLayout;
    panels->addWidget(DispOptions);
    panels->addWidget(FrameAnim);
    auto* applyRow = new QHBoxLayout;
    applyRow->addStretch();
    applyRow->addWidget(ApplyToAllb);
    auto* images = new QVBoxLayout(GroupBox1);
    images->addWidget(Label1);
    images->addLayout(listRow, 1);
    images->addWidget(Label6);
    images->addLayout(panels);
    images->addLayout(applyRow);

    AnimProps = new QGroupBox(tr("Animation Properties"), this);
    Speedv = spinEdit(1, kMaxSpeed, AnimProps);
    Speedv->setValue(100);
    LoopAnim = new QCheckBox(tr("Loop Animation"), AnimProps);
    // Checked means looping forever: loopCount gives 0 and the count field stays disabled.
    LoopAnim->setChecked(true);
    NumLoop = spinEdit(1, kMaxLoops, AnimProps);
    NumLoop->setValue(1);
    NumLoop->setEnabled(false);
    Optimizecb = new QCheckBox(tr("Optimize frames (store only what changes)"), AnimProps);
    auto* propRows = new QVBoxLayout(AnimProps);
    auto* props = new QHBoxLayout;
    propRows->addLayout(props);
    propRows->addWidget(Optimizecb);
    auto* speedCaption = new QLabel(tr("Speed:"), AnimProps);
    speedCaption->setBuddy(Speedv);
    props->addWidget(speedCaption);
    props->addWidget(Speedv);
    props->addSpacing(12);
    props->addWidget(LoopAnim);
    props->addWidget(NumLoop);
    props->addStretch();

    GIFPB = new QProgressBar(this);
    GIFPB->setRange(0, 100);
    GIFPB->setValue(0);
    GIFPB->setTextVisible(false);
    // The bar keeps its room while hidden, so the buttons do not shift when it shows.
    QSizePolicy keepRoom = GIFPB->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    GIFPB->setSizePolicy(keepRoom);
    GIFPB->hide();
    ViewAnimb = new QPushButton(tr("View Animation"), this);
    SaveAnimb = new QPushButton(tr("Save..."), this);
    Close = new QPushButton(tr("Close"), this);
    // With auto-default off, no button becomes the default that Enter presses in the dialog.
    for (QPushButton* b : {Remove, Colorb, Commentb, ApplyToAllb, ViewAnimb, SaveAnimb, Close})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(GIFPB, 1);
    buttons->addWidget(ViewAnimb);
    buttons->addWidget(SaveAnimb);
    buttons->addWidget(Close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label12);
    layout->addWidget(GroupBox1, 1);
    layout->addWidget(AnimProps);
    layout->addLayout(buttons);

    // Reached with Tab in the order they are laid out; "Close" last.
    QWidget* order[] = {ImageLB, Remove, interlacedcb, transparentcb, Colorb,  Commentb,  leftb,  topb,
                        delayv,  DCombo, ApplyToAllb,  Speedv,        LoopAnim, NumLoop, Optimizecb, ViewAnimb, SaveAnimb,
                        Close};
    // Each widget is chained to the one before it.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The designed client area, or what the text set needs.
    setFixedSize(layout->sizeHint().expandedTo(QSize(416, 421)));
}

TImagefrm* TAnimationfrm::windowAt(int row) const
{
    // Null for a row outside the list, such as -1, and for an entry whose window has closed.
    const auto* entry = dynamic_cast<const FrameItem*>(ImageLB->item(row));
    return entry ? entry->window.data() : nullptr;
}

std::vector<TImagefrm*> TAnimationfrm::frameWindows() const
{
    // In list order, which is frame order; entries of closed windows are skipped.
    std::vector<TImagefrm*> windows;
    for (int i = 0; i < ImageLB->count(); ++i)
        if (TImagefrm* w = windowAt(i))
            windows.push_back(w);
    return windows;
}

// Points into the selected window's FrameDefs, so writes through it change that window's frame.
// Null while no window is selected.
core::gif::TFrameInfo* TAnimationfrm::current() const { return CurChildfrm ? &CurChildfrm->FrameDefs : nullptr; }

void TAnimationfrm::SetFrameDefs(TImagefrm* form)
{
    // The defaults for a window with no GIF attributes. TransparentColor is left alone; FormShow
    // sets it to kNoColorPicked because Transparent is false.
    core::gif::TFrameInfo& defs = form->FrameDefs;
    defs.Bitmap = std::make_shared<core::Bitmap>(form->bitmap().share());
    defs.Left = 0;
    defs.Top = 0;
    defs.Width = defs.Bitmap->width();
    defs.Height = defs.Bitmap->height();
    defs.Delay = 100;
    defs.Interlaced = false;
    defs.Transparent = false;
    defs.Disposal = 0;
    defs.Comment.clear();
}

// 0 stands for endless looping; otherwise the number of loops from the field, 1 to 65535.
int TAnimationfrm::loopCount() const { return LoopAnim->isChecked() ? 0 : NumLoop->value(); }

core::gif::TAnimationInfo TAnimationfrm::AssembleAnimation() const
{
    core::gif::TAnimationInfo info;
    // Frames beyond kMaxFrames are dropped. Each frame is a copy, so clearing Transparent here
    // leaves the window's own record unchanged.
    for (TImagefrm* w : frameWindows())
        if (int(info.Frames.size()) < kMaxFrames) {
            core::gif::TFrameInfo frame = w->FrameDefs;
            // "Transparent" checked with no colour picked: nothing becomes
            // transparent.
            if (frame.TransparentColor == kNoColorPicked)
                frame.Transparent = false;
            info.add(std::move(frame));
        }
    info.LoopCount = loopCount();
    // Every frame is written with a shared palette.
    info.SharedPalette = true;
    return info;
}

void TAnimationfrm::showEvent(QShowEvent* event)
{
    // The list is filled before the base class shows the dialog.
    FormShow();
    QDialog::showEvent(event);
}

void TAnimationfrm::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    FormHide();
}

void TAnimationfrm::FormShow()
{
    Workspace* main = workspace();
    if (!main)
        return;
    std::vector<TImagefrm*> windows = main->imageWindows();
    // All open windows are counted for the message, but only the first kMaxFrames are listed.
    const int open = int(windows.size());
    if (open > kMaxFrames)
        windows.resize(std::size_t(kMaxFrames));
    {
        // Signals are off while filling, so ImageLBClick does not run per entry; setCurrentRow(0)
        // below triggers a single load.
        const QSignalBlocker quiet(ImageLB);
        ImageLB->clear();
        for (TImagefrm* w : windows) {
            if (!w->HasGIFInfo)
                SetFrameDefs(w);
            else if (w->pictureChangedSinceGIF())
                offerCurrentPicture(w);
            // A frame without transparency has no colour picked yet.
            if (!w->FrameDefs.Transparent)
                w->FrameDefs.TransparentColor = kNoColorPicked;
            ImageLB->addItem(new FrameItem(w));
        }
    }
    ImageLB->setCurrentRow(0); // loads the panel
    ImageLB->setFocus();

    // The dialog size is fixed, so centring can use it before the first show.
    centreOnScreen(this, size());

    if (open > kMaxFrames)
        QTimer::singleShot(0, this, [this, open] {
            prompts().message(this, applicationTitle(),
                              tr("%1 images are open; an animated GIF holds at most %2 frames, so only the first %2 "
                                 "are listed.")
                                  .arg(QString::number(open), QString::number(kMaxFrames)),
                              PromptIcon::Information);
        });
}

void TAnimationfrm::FormHide()
{
    // Nothing done here outlasts the dialog but a saved file.
    if (Workspace* main = workspace())
        for (TImagefrm* w : main->imageWindows())
            w->FrameDefs = w->GIFInfo;
    // CurChildfrm is cleared first and signals are blocked, so clearing the list writes nothing
    // into any window.
    CurChildfrm = nullptr;
    const QSignalBlocker quiet(ImageLB);
    ImageLB->clear();
}

void TAnimationfrm::ImageLBClick()
{
    CurChildfrm = windowAt(ImageLB->currentRow());
    const core::gif::TFrameInfo* f = current();
    if (!f)
        return;
    // loading_ stops the change slots from writing the panel's own values back while they are
    // loaded.
    loading_ = true;
    heightb->setText(QString::number(f->Height));
    widthb->setText(QString::number(f->Width));
    leftb->setValue(f->Left);
    topb->setValue(f->Top);
    delayv->setValue(f->Delay);
    interlacedcb->setChecked(f->Interlaced);
    transparentcb->setChecked(f->Transparent);
    Colorb->setEnabled(f->Transparent);
    // A disposal above 3 has no entry; the combo keeps its previous index.
    if (f->Disposal <= 3)
        DCombo->setCurrentIndex(f->Disposal);
    loading_ = false;
}

void TAnimationfrm::ImageLBMouseDown(int row)
{
    // The press has selected the entry; it is dragged from here.
    if (row != ImageLB->currentRow())
        ImageLB->setCurrentRow(row);
}

void TAnimationfrm::ImageLBDragDrop(int row)
{
    // Dropped on an entry: the dragged one goes before it. Below the last
    // entry, or on itself, nothing changes.
    const int from = ImageLB->currentRow();
    if (row < 0 || from < 0 || row == from)
        return;
    // Signals are blocked; the moved entry keeps its window, so CurChildfrm and the panel stay
    // correct.
    const QSignalBlocker quiet(ImageLB);
    QListWidgetItem* moved = ImageLB->takeItem(from);
    ImageLB->insertItem(row > from ? row - 1 : row, moved);
    ImageLB->setCurrentItem(moved);
}

void TAnimationfrm::RemoveClick()
{
    const int i = ImageLB->currentRow();
    if (i < 0)
        return;
    // The selection moves before removal: the next entry, or the previous one when the last is
    // removed. Example: with three entries, removing row 0 selects row 1, which becomes row 0;
    // removing row 2 selects row 1.
    ImageLB->setCurrentRow(i == ImageLB->count() - 1 ? i - 1 : i + 1);
    delete ImageLB->takeItem(i);
    // Reloaded explicitly because taking the item does not necessarily emit a row change the panel
    // relies on.
    ImageLBClick();
    // Fewer than two entries cannot make an animation: an error is shown and the dialog is
    // rejected.
    if (ImageLB->count() < 2) {
        prompts().message(this, tr("Error"), tr("You must have at least two images to create an animated GIF."),
                          PromptIcon::Error);
        reject();
    }
}

void TAnimationfrm::interlacedcbClick()
{
    if (auto* f = current(); f && !loading_)
        f->Interlaced = interlacedcb->isChecked();
}

void TAnimationfrm::transparentcbClick()
{
    // The button follows the box even while loading_ is set, so it matches the loaded frame.
    Colorb->setEnabled(transparentcb->isChecked());
    if (auto* f = current(); f && !loading_)
        f->Transparent = transparentcb->isChecked();
}

void TAnimationfrm::ColorbClick()
{
    TTransparentfrm* picker = Transparentfrm;
    const core::gif::TFrameInfo* f = current();
    // Nothing happens without a picker, a selected frame or its picture.
    if (!picker || !f || !f->Bitmap)
        return;
    // Preset from this frame's own record, every time: its colour when one
    // is picked, else none.
    std::optional<core::Color> preset;
    if (f->Transparent && f->TransparentColor != kNoColorPicked)
        preset = f->TransparentColor;
    const std::optional<core::Color> chosen = picker->choose(*f->Bitmap, preset);
    if (!chosen)
        transparentcb->setChecked(false); // no colour: no transparency, "Color..." disabled
    else if (auto* defs = current())
        defs->TransparentColor = *chosen;
}

void TAnimationfrm::CommentbClick()
{
    const core::gif::TFrameInfo* f = current();
    if (!f)
        return;
    // The comment's bytes are read as UTF-8 for the prompt, which limits input to 255 characters.
    const QString before = QString::fromStdString(f->Comment);
    const std::optional<QString> text =
        prompts().inputText(this, tr("Edit GIF Comment"), tr("Enter GIF comment for current image:"), before,
                            kCommentLength);
    // An untouched comment keeps its bytes, whatever their encoding.
    if (text && *text != before)
        if (auto* defs = current())
            defs->Comment = text->left(kCommentLength).toStdString();
}

void TAnimationfrm::leftbChange()
{
    if (auto* f = current(); f && !loading_)
        f->Left = leftb->value();
}

void TAnimationfrm::topbChange()
{
    if (auto* f = current(); f && !loading_)
        f->Top = topb->value();
}

void TAnimationfrm::delayvChange()
{
    if (auto* f = current(); f && !loading_)
        f->Delay = delayv->value();
}

void TAnimationfrm::DComboChange()
{
    const int disposal = DCombo->currentIndex();
    if (auto* f = current(); f && !loading_ && disposal >= 0 && disposal <= 3)
        f->Disposal = std::uint8_t(disposal);
}

void TAnimationfrm::ApplyToAllbClick()
{
    takeTypedValues(this);
    const core::gif::TFrameInfo* f = current();
    // The selected frame's transparent colour, kNoColorPicked included, goes to every frame; with
    // no frame selected, 0 is used.
    const core::Color color = f ? f->TransparentColor : 0;
    const int disposal = DCombo->currentIndex();
    // Width and Height are not touched; each frame keeps its own picture.
    for (TImagefrm* w : frameWindows()) {
        core::gif::TFrameInfo& defs = w->FrameDefs;
        defs.Left = leftb->value();
        defs.Top = topb->value();
        defs.Delay = delayv->value();
        defs.Interlaced = interlacedcb->isChecked();
        defs.Transparent = transparentcb->isChecked();
        defs.TransparentColor = color;
        if (disposal >= 0 && disposal <= 3)
            defs.Disposal = std::uint8_t(disposal);
    }
}

void TAnimationfrm::LoopAnimClick() { NumLoop->setEnabled(!LoopAnim->isChecked()); }

void TAnimationfrm::ViewAnimbClick()
{
    takeTypedValues(this);
    // The preview assembles from FrameDefs, so the values taken just above are included.
    if (Animfrm)
        Animfrm->preview();
}

void TAnimationfrm::SaveAnimbClick()
{
    takeTypedValues(this);
    runCommand([this] {
        const std::optional<QString> path = prompts().saveFileName(this, Save);
        if (!path)
            return;
        Save.fileName = *path;
        // The bar shows while assembling and writing and hides again even when saving throws.
        const ProgressShown shown(GIFPB);
        core::gif::TAnimationInfo info = AssembleAnimation();
        // The Optimize box decides whether frames store only what changes. A failure throws
        // EGIFError with the shared text; the remembered file name stays.
        if (!core::gif::SaveGIFToFile(QFile::encodeName(*path).toStdString(), info, Optimizecb->isChecked()))
            throw core::EGIFError(gifErrorText().toStdString());
    });
}

void TAnimationfrm::CloseClick() { close(); }

void showAnimationBuilder(TAnimationfrm& builder)
{
    Workspace* main = workspace();
    if (!main)
        return;
    // The builder never opens with fewer than two image windows; the error belongs to the main
    // window instead.
    if (main->imageWindowCount() < 2) {
        prompts().message(main->mainWidget(), TAnimationfrm::tr("Error"),
                          TAnimationfrm::tr("You must have at least two images to create an animated GIF."),
                          PromptIcon::Error);
        return;
    }
    builder.exec();
}
