/*
 * A modal tool window that plays either the builder's animation or a recorded GIF file in a GIF
 * control inside a scroll area. For the builder, preview runs FormShow: with the progress bar
 * shown, load writes the assembled animation into a byte vector with the GIF writer and reads it
 * back into the control, and the window is then sized from the frame extents. For a recording,
 * previewRecording loads the file, shows either the player or the "too long" label, sizes the
 * window with room for the save row and runs modally. saved_ and recording_ decide in reject
 * whether closing needs the user's consent.
 */
#include "animation/AnimSnap.h"

#include "animation/FrameList.h"
#include "animation/GIFSnap.h"
#include "app/CoreMessages.h"
#include "app/Program.h"
#include "app/ScreenFit.h"
#include "app/UserPrompts.h"
#include "core/Error.h"
#include "core/formats/FileIO.h"
#include "core/gif/GifWriter.h"
#include "gif/GIFImage.h"
#include "platform/DevicePixels.h"

#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <utility>

namespace {
// The designed client area; the window grows to the largest frame extent.
constexpr int kClientWidth = 200;
constexpr int kClientHeight = 165;
} // namespace

// Tool window with only a title and a close box. The recording-only widgets (Unplayable, SaveRecb,
// saveRow_, SaveRecording) exist only when builder_ is null, and previewRecording uses them
// without a check.
TAnimfrm::TAnimfrm(TAnimationfrm* builder, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      builder_(builder)
{
    setObjectName(QStringLiteral("Animfrm"));
    setWindowTitle(tr("Animation Preview"));
    setModal(true);

    // The control fills the client area; an animation larger than the
    // screen allows scrolls.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    aGif = new TGIFImage;
    aGif->setObjectName(QStringLiteral("aGif"));
    aGif->SetCenter(true);
    // The scroll area takes the parentless control as its widget.
    scroll_->setWidget(aGif);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    if (!builder_) {
        Unplayable = new QLabel(
            tr("The recording is too long to be played here. It can be saved all the same."), this);
        Unplayable->setWordWrap(true);
        Unplayable->setAlignment(Qt::AlignCenter);
        Unplayable->hide();
        layout->addWidget(Unplayable, 1);
        SaveRecb = new QPushButton(tr("Save..."), this);
        SaveRecb->setObjectName(QStringLiteral("SaveRecb"));
        auto* row = new QHBoxLayout;
        saveRow_ = row;
        row->setContentsMargins(6, 0, 6, 6);
        row->addStretch();
        row->addWidget(SaveRecb);
        layout->addLayout(row);
        connect(SaveRecb, &QPushButton::clicked, this, &TAnimfrm::SaveRecbClick);
        SaveRecording.title = tr("Save Recording");
        SaveRecording.filter = dialogFilter(tr("GIF File (*.gif)") + QStringLiteral("|*.gif"));
        SaveRecording.hideFilterDetails = true;
        SaveRecording.defaultSuffix = QStringLiteral("gif");
    }
    // The designed size until FormShow or previewRecording fits the window to an animation.
    resize(kClientWidth, kClientHeight);

    connect(aGif, &TGIFImage::OnProgress, this, &TAnimfrm::aGifProgress);
}

void TAnimfrm::preview()
{
    // The animation is loaded and the window placed before the modal loop starts; this path needs
    // a builder.
    FormShow();
    exec();
}

void TAnimfrm::FormShow()
{
    {
        // The bar is shown while assembling and reading; it is reset to 0 and hidden at the end of
        // this block, before the window is sized.
        const ProgressShown shown(builder_->GIFPB);
        setWindowTitle(tr("[%1 Frames] [%2 Speed]")
                           .arg(QString::number(builder_->ImageLB->count()), QString::number(builder_->Speedv->value())));
        // A failure leaves no animation; the window opens all the same.
        runCommand([this] { load(); });
    }
    // An empty control gets no minimum size, so a failed load leaves the window at the designed
    // 200 x 165.
    aGif->setMinimumSize(aGif->Empty() ? QSize(0, 0) : aGif->coveringSize());
    // Centred the first time, left where the user puts it afterwards.
    if (!std::exchange(placed_, true))
        centreOnScreen(this, clientSizeFor());
    else
        resizeWithinScreen(this, clientSizeFor());
}

// Round trip through the real writer and reader. fromRawData does not copy, so bytes must outlive
// the read, which finishes within this method. Every failure clears the control before throwing,
// so no partial animation stays.
void TAnimfrm::load()
{
    core::gif::TAnimationInfo info = builder_->AssembleAnimation();
    aGif->SetSpeed(builder_->Speedv->value());
    std::vector<std::uint8_t> bytes;
    if (!core::gif::WriteGIF(bytes, info)) {
        aGif->Clear();
        throw core::EGIFError(gifErrorText().toStdString());
    }
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer stream(&data);
    // A stream read with zero frames counts as a failure too; the reader's own reason, when it
    // gave one, is translated and added on a second line.
    if (!aGif->LoadFromStream(stream) || aGif->FrameCount() == 0) {
        const std::string reason = aGif->image().failure();
        aGif->Clear();
        QString message = gifErrorText();
        if (!reason.empty())
            message += QLatin1Char('\n') + translatedCoreMessage(QString::fromStdString(reason));
        throw core::EGIFError(message.toStdString());
    }
    aGif->SetAnimate(true);
}

// Frames are numbered 1 to frameCount. Example: a 100 x 80 frame at 0,0 and a 50 x 50 frame at
// 120,10 give an extent of 170 x 80 pixels, raised to at least 200 x 165 and then kept within the
// available area.
QSize TAnimfrm::clientSizeFor() const
{
    int width = 0, height = 0;
    const core::gif::GifImage& image = aGif->image();
    for (int i = 1; i <= image.frameCount(); ++i) {
        const core::gif::TGIFFrame& f = image.frame(i);
        width = std::max(width, f.Left + f.Width);
        height = std::max(height, f.Top + f.Height);
    }
    // The extent is in pixels, the designed area in logical units.
    const QSize extent = platform::sizeCovering(aGif, QSize(width, height));
    return clientSizeWithin(availableArea(this), extent.expandedTo(QSize(kClientWidth, kClientHeight)), style());
}

void TAnimfrm::aGifProgress(int, int, int percentageProcessed, bool& keepOnProcessing)
{
    if (builder_)
        builder_->GIFPB->setValue(percentageProcessed);
    // Reading is never cancelled from here; only a builder window has a bar to update.
    keepOnProcessing = true;
}

void TAnimfrm::previewRecording(const QString& gifPath)
{
    // saved_ is reset so each recording starts unsaved.
    recording_ = gifPath;
    saved_ = false;
    runCommand([this] { loadRecording(); });
    // A recording that could not be read leaves the control empty: the label replaces the player,
    // and "Save..." still works on the file.
    const bool playable = !aGif->Empty();
    scroll_->setVisible(playable);
    Unplayable->setVisible(!playable);
    setWindowTitle(tr("[%1 Frames] [%2 Speed]").arg(QString::number(aGif->FrameCount()), QString::number(aGif->Speed())));
    aGif->setMinimumSize(playable ? aGif->coveringSize() : QSize(0, 0));
    QSize client = clientSizeFor();
    // Room for the row of "Save..." below the picture.
    client.rheight() += saveRow_->sizeHint().height() + std::max(layout()->spacing(), 0);
    if (!std::exchange(placed_, true))
        centreOnScreen(this, client);
    else
        resizeWithinScreen(this, client);
    exec();
    // recording_ is cleared after the loop, so a later close of this window asks nothing.
    aGif->Clear();
    recording_.clear();
}

void TAnimfrm::loadRecording()
{
    // Speed is fixed at 100 here; the recording's own delays set the pace.
    aGif->SetSpeed(100);
    // A recording has as many frames as it took; the memory a read may use
    // still bounds what can be played.
    aGif->SetFrameLimit(std::numeric_limits<int>::max());
    // Failure is silent here: previewRecording then shows Unplayable.
    if (!aGif->LoadFromFile(recording_) || aGif->FrameCount() == 0) {
        aGif->Clear();
        return;
    }
    aGif->SetAnimate(true);
}

void TAnimfrm::SaveRecbClick()
{
    // A cancelled file dialog returns with saved_ unchanged. The chosen name is remembered before
    // copying, so it is proposed again even when the copy fails.
    runCommand([this] {
        const std::optional<QString> path = prompts().saveFileName(this, SaveRecording);
        if (!path)
            return;
        SaveRecording.fileName = *path;
        // A failure leaves the recording as it was, for another try.
        core::copyFileAtomically(QFile::encodeName(recording_).toStdString(), QFile::encodeName(*path).toStdString());
        // Reached only when the copy returned, so a failed copy still counts as unsaved.
        saved_ = true;
    });
}

bool TAnimfrm::mayDiscard()
{
    if (recording_.isEmpty() || saved_)
        return true;
    return prompts().question(this, tr("Confirmation"), tr("The recording has not been saved. Discard it?"));
}

void TAnimfrm::reject()
{
    // When the user refuses, the dialog stays open.
    if (mayDiscard())
        QDialog::reject();
}

void TAnimfrm::hideEvent(QHideEvent* event)
{
    // Playback stops whenever the window hides, in both modes.
    QDialog::hideEvent(event);
    FormHide();
}

void TAnimfrm::FormHide() { aGif->SetAnimate(false); }
