#include "document/ChldSnap.h"

#include "app/Program.h"
#include "app/UserPrompts.h"
#include "app/Workspace.h"
#include "document/ImageControl.h"
#include "platform/DevicePixels.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <utility>

TImagefrm::TImagefrm(Workspace* main) : main_(main)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(programIcon());
    // Of the system menu's keys only the platform's window close stays:
    // Ctrl+W is no command here and must not close an unsaved capture or
    // shadow a capture key.
    if (QMenu* menu = systemMenu()) {
        const QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
        for (QAction* a : menu->actions()) {
            const QList<QKeySequence> keys = a->shortcuts();
            const bool close = std::any_of(keys.begin(), keys.end(), [&](const QKeySequence& k) {
                return closeKeys.contains(k) || k == QKeySequence(Qt::CTRL | Qt::Key_F4);
            });
            const QList<QKeySequence> wanted =
                close ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_F4)} : QList<QKeySequence>{};
            // Setting them registers them again, even when unchanged.
            if (keys != wanted)
                a->setShortcuts(wanted);
        }
    }

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_->viewport()->setMouseTracking(true);
    Image = new ImageControl;
    scroll_->setWidget(Image);
    setWidget(scroll_);
    connect(Image, &ImageControl::mouseMoved, this, &TImagefrm::ImageMouseMove);
    connect(Image, &ImageControl::mouseReleased, this, &TImagefrm::ImageMouseUp);
    // A release counts as a click only after a press on the picture: the
    // press that closed the file dialog (a double click) must not place.
    connect(Image, &ImageControl::mousePressed, this, [this] { pressedWhilePlacing_ = placing_; });

    main_->imageArea()->addSubWindow(this);
    resize(260, 212);
    // FormCreate: there is something to copy and print now.
    main_->imageWindowCreated(this);
    show();
    if (!ImageWindowBatch::holds(this))
        main_->imageArea()->setActiveSubWindow(this);
}

TImagefrm::~TImagefrm()
{
    // Whoever places a cursor here lets go before the window is gone.
    if (placing_)
        emit closing();
    if (main_)
        main_->imageWindowDestroyed(this);
}

const core::Bitmap& TImagefrm::bitmap() const { return Image->bitmap(); }

void TImagefrm::setGIFAttributes(core::gif::TFrameInfo record)
{
    FrameDefs = record;
    GIFInfo = std::move(record);
    HasGIFInfo = true;
    gifRevision_ = Image->revision();
}

bool TImagefrm::pictureChangedSinceGIF() const { return HasGIFInfo && Image->revision() != gifRevision_; }

void TImagefrm::setHint(const QString& hint)
{
    hint_ = hint;
    // The picture has no hint of its own: the window's shows over it.
    Image->setToolTip(placing_ ? QString() : hint);
    Image->setStatusTip(hint);
    scroll_->viewport()->setStatusTip(hint);
}

QString TImagefrm::fileNamePart() const
{
    const QString caption = windowTitle();
    // A backslash is an ordinary character in a file name here.
    const qsizetype slash = caption.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? caption : caption.mid(slash + 1);
}

void TImagefrm::updateHint()
{
    // One fill for all four: a "%1" in the file name stays as it is.
    setHint(tr("%1 - Width: %2, Height: %3, Colors: %4")
                .arg(fileNamePart(), QString::number(Image->pictureSize().width()), QString::number(Image->pictureSize().height()),
                     QString::number(ColorCount)));
}

void TImagefrm::fitToImage()
{
    ensurePolished();
    // The picture's logical size is what covers its pixels at the scale
    // the window shows at; the frame and title bar are the sub-window's
    // contents margins.
    const QSize picture = platform::sizeCovering(Image, Image->pictureSize());
    const QMargins m = contentsMargins();
    resize(picture.width() + m.left() + m.right(), picture.height() + m.top() + m.bottom());
}

bool TImagefrm::FormCloseQuery()
{
    const QString caption = windowTitle();
    const bool unsaved = caption.startsWith(tr("Untitled")) || caption.contains(QLatin1Char('['));
    if (!unsaved || !main_ || main_->closingAll() || !main_->confirmClosing())
        return true;
    return prompts().question(main_->mainWidget(), tr("Confirmation"), tr("Are you sure you want to close without saving?"));
}

void TImagefrm::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // FormClose: the window frees itself; the status panels empty.
    if (main_) {
        main_->setPanelText(0, QString());
        main_->setPanelText(1, QString());
    }
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted())
        emit closing();
}

void TImagefrm::ImageMouseMove(Qt::KeyboardModifiers, int x, int y)
{
    if (!main_)
        return;
    if (main_->placingCursor()) {
        // Only the window being placed in reads out; another one keeps its caption.
        if (placing_)
            setWindowTitle(SavedCaption + QStringLiteral(": [%1,%2]").arg(x).arg(y));
        return;
    }
    main_->setPanelText(1, HasGIFInfo ? gifDetails() : QString());
}

void TImagefrm::ImageMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)
{
    const bool pressed = std::exchange(pressedWhilePlacing_, false);
    // A press on the picture dragged off it is released elsewhere: no place.
    if (main_ && main_->placingCursor() && placing_ && pressed &&
        QRect(0, 0, bitmap().width(), bitmap().height()).contains(x, y))
        emit placeClicked(x, y);
}

void TImagefrm::beginPlacing()
{
    SavedCaption = windowTitle();
    placing_ = true;
    pressedWhilePlacing_ = false;
    Image->setToolTip(QString());
}

void TImagefrm::endPlacing()
{
    if (!placing_)
        return;
    placing_ = false;
    setWindowTitle(SavedCaption);
    Image->setToolTip(hint_);
}

QRect TImagefrm::clientRectOnScreen() const
{
    QRect area = platform::deviceRectOf(widget());
    if (main_)
        area &= platform::deviceRectOf(main_->imageArea()->viewport());
    return area;
}

QString TImagefrm::gifDetails() const
{
    QString text;
    if (GIFInfo.Interlaced)
        text += tr("Interlaced - ");
    if (GIFInfo.Transparent)
        text += tr(" Transparent - ");
    return text + QStringLiteral("%1x%2").arg(GIFInfo.Width).arg(GIFInfo.Height);
}

namespace {

// The picture in the window, sized by the autosize rule.
void place(TImagefrm* w, core::Bitmap bitmap, int colorCount, QSize size = QSize())
{
    w->ColorCount = colorCount;
    w->Image->setBitmap(std::move(bitmap), size);
    workspace()->CheckAutosize(w);
}

// NewImageWindow's steps after the caption.
void fill(TImagefrm* w, core::Bitmap bitmap, int colorCount, QSize size = QSize())
{
    place(w, std::move(bitmap), colorCount, size);
    w->updateHint();
}

} // namespace

namespace {
ImageWindowBatch* currentBatch = nullptr;
} // namespace

ImageWindowBatch::ImageWindowBatch() : outer_(currentBatch)
{
    currentBatch = this;
    Workspace* main = workspace();
    if (outer_ || !main || !main->imageArea())
        return;
    area_ = main->imageArea();
    const QMdiSubWindow* active = area_->activeSubWindow();
    quiet_ = !(active && active->isMaximized());
    paintsHeld_ = quiet_ && area_->updatesEnabled();
    if (paintsHeld_)
        area_->setUpdatesEnabled(false);
}

ImageWindowBatch::~ImageWindowBatch()
{
    currentBatch = outer_;
    if (!quiet_ || !area_)
        return;
    if (paintsHeld_)
        area_->setUpdatesEnabled(true);
    if (last_)
        area_->setActiveSubWindow(last_);
}

bool ImageWindowBatch::holds(TImagefrm* window)
{
    ImageWindowBatch* batch = currentBatch;
    while (batch && batch->outer_)
        batch = batch->outer_;
    if (!batch || !batch->quiet_ || window->mdiArea() != batch->area_)
        return false;
    batch->last_ = window;
    return true;
}

TImagefrm* NewImageWindow(core::Bitmap bitmap, QSize size)
{
    TImagefrm* w = BeginImageWindow();
    FinishImageWindow(w, std::move(bitmap), size);
    return w;
}

TImagefrm* NewImageWindow(core::Bitmap bitmap, const QString& caption)
{
    auto* w = new TImagefrm(workspace());
    const int count = workspace()->GetColorCount(bitmap);
    place(w, std::move(bitmap), count);
    // Captioned last: the title bar measures its caption again at every
    // move, resize and show, which is most of what a new window costs.
    w->setWindowTitle(caption);
    w->updateHint();
    return w;
}

TImagefrm* BeginImageWindow()
{
    Workspace* main = workspace();
    auto* w = new TImagefrm(main);
    w->setWindowTitle(TImagefrm::tr("Untitled") + QString::number(main->imageWindowCount()));
    return w;
}

void FinishImageWindow(TImagefrm* window, core::Bitmap bitmap, QSize size)
{
    const int count = workspace()->GetColorCount(bitmap);
    fill(window, std::move(bitmap), count, size);
}

TImagefrm* NewUntitledImageWindow(core::Bitmap bitmap, int colorCount)
{
    auto* w = new TImagefrm(workspace());
    w->setWindowTitle(TImagefrm::tr("Untitled"));
    fill(w, std::move(bitmap), colorCount);
    return w;
}
