#include "capture/RecordSnap.h"

#include "app/ScreenFit.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>

namespace capture {
namespace {

// How long the control may take to leave the screen before a recording it
// would be in.
constexpr int kStepAsideMs = 500;

QString clockText(std::chrono::milliseconds t)
{
    const long long tenths = t.count() / 100;
    return QStringLiteral("%1:%2.%3")
        .arg(tenths / 600)
        .arg((tenths / 10) % 60, 2, 10, QLatin1Char('0'))
        .arg(tenths % 10);
}

} // namespace

TRecordfrm::TRecordfrm(const QRect& area, int rate, bool includeCursor, int keyCode, const QKeySequence& key)
    : QDialog(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      area_(area), includeCursor_(includeCursor), key_(key)
{
    setObjectName(QStringLiteral("Recordfrm"));
    setWindowTitle(tr("Record Area to GIF"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Time:"), this), 0, 0);
    Elapsed = new QLabel(clockText(std::chrono::milliseconds(0)), this);
    Elapsed->setObjectName(QStringLiteral("Elapsed"));
    grid->addWidget(Elapsed, 0, 1);
    grid->addWidget(new QLabel(tr("Frames:"), this), 1, 0);
    Frames = new QLabel(QStringLiteral("0"), this);
    Frames->setObjectName(QStringLiteral("Frames"));
    grid->addWidget(Frames, 1, 1);
    auto* rateLabel = new QLabel(tr("&Rate:"), this);
    grid->addWidget(rateLabel, 2, 0);
    Rate = new QSpinBox(this);
    Rate->setObjectName(QStringLiteral("Rate"));
    Rate->setRange(kMinRate, kMaxRate);
    Rate->setValue(std::clamp(rate, kMinRate, kMaxRate));
    Rate->setSuffix(tr(" frames per second"));
    rateLabel->setBuddy(Rate);
    grid->addWidget(Rate, 2, 1);
    StartStop = new QPushButton(tr("Start"), this);
    StartStop->setObjectName(QStringLiteral("StartStop"));
    StartStop->setDefault(true);
    grid->addWidget(StartStop, 3, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    connect(StartStop, &QPushButton::clicked, this, &TRecordfrm::StartStopClick);

    // The command's key works wherever the keyboard is, where the session
    // lets it; else while the control has the focus.
    keyWatch_ = platform::desktop().watchKey(keyCode, [this] { keyPressed(); });

    ticker_.setInterval(100);
    connect(&ticker_, &QTimer::timeout, this, &TRecordfrm::refresh);
}

TRecordfrm::~TRecordfrm() = default;

std::optional<RecordedGif> TRecordfrm::run()
{
    place();
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    // Placed again once the window manager's frame is known: before, the
    // frame's size is a guess.
    QEventLoop loop;
    QTimer frameKnown;
    frameKnown.setInterval(10);
    int tries = 0;
    connect(&frameKnown, &QTimer::timeout, this, [&] {
        if (frameGeometry() != geometry()) {
            frameKnown.stop();
            place();
        } else if (++tries > 1000) {
            frameKnown.stop(); // a window manager that draws no frame
        }
    });
    frameKnown.start();
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    loop.exec();
    hide();
    if (!result_)
        recording_.reset(); // cancelled or failed: nothing is kept
    if (failure_)
        std::rethrow_exception(failure_);
    return std::move(result_);
}

void TRecordfrm::place()
{
    if (recording_)
        return;
    // The frame's size and the area in screen pixels, the control's
    // position back in Qt's coordinates.
    const qreal dpr = devicePixelRatioF();
    const QMargins m = frameGeometry() != geometry() ? QMargins(geometry().left() - frameGeometry().left(),
                                                               geometry().top() - frameGeometry().top(),
                                                               frameGeometry().right() - geometry().right(),
                                                               frameGeometry().bottom() - geometry().bottom())
                                                     : expectedFrame(this);
    const QSize frame = sizeHint().grownBy(m);
    const QSize pixels(int(std::ceil(frame.width() * dpr)), int(std::ceil(frame.height() * dpr)));
    const QRect screen = platform::desktop().screenRect();
    if (const std::optional<QPoint> at = placeBeside(area_, pixels, screen)) {
        beside_ = true;
        move(QPoint(int(std::ceil(at->x() / dpr)), int(std::ceil(at->y() / dpr))));
    } else {
        beside_ = false;
        centreOnScreen(this, sizeHint());
    }
}

QRect TRecordfrm::frameInPixels() const
{
    const qreal dpr = devicePixelRatioF();
    const QRect f = frameGeometry();
    return QRect(int(std::floor(f.x() * dpr)), int(std::floor(f.y() * dpr)), int(std::ceil(f.width() * dpr)),
                 int(std::ceil(f.height() * dpr)));
}

QRect TRecordfrm::frameOnScreen() const
{
    platform::Desktop& desktop = platform::desktop();
    if (desktop.knowsOtherWindows())
        if (const std::optional<platform::WindowInfo> shown = desktop.windowNow(platform::WindowId(winId())))
            return shown->frame;
    return frameInPixels();
}

void TRecordfrm::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Moved into the area while recording: out of the way, the key stops it.
    if (recording_ && !result_ && keyWatch_ && isVisible() && frameInPixels().intersects(area_)) {
        beside_ = false;
        hide();
    }
}

void TRecordfrm::StartStopClick() { keyPressed(); }

void TRecordfrm::keyPressEvent(QKeyEvent* event)
{
    if (!key_.isEmpty() && QKeySequence(event->keyCombination()) == key_) {
        keyPressed();
        return;
    }
    QDialog::keyPressEvent(event); // Esc rejects
}

void TRecordfrm::keyPressed()
{
    if (!isVisible() && !recording_)
        return;
    if (!recording_)
        startRecording();
    else
        stopRecording();
}

void TRecordfrm::startRecording()
{
    try {
        recording_ = std::make_unique<AreaRecording>(area_, includeCursor_);
    } catch (...) {
        failure_ = std::current_exception();
        reject();
        return;
    }
    Rate->setEnabled(false);
    StartStop->setText(tr("Stop"));
    // Where the window manager put it, or the user moved it, counts: as
    // the screen shows it, since a move asked for may not have been made yet.
    if (isVisible() && frameOnScreen().intersects(area_))
        beside_ = false;
    // Off the screen only where the key can still stop it (another program
    // may hold the combination).
    if (!beside_ && keyWatch_) {
        // In the way of the recording: off the screen first.
        hide();
        platform::desktop().waitUntilHidden(platform::WindowId(winId()), kStepAsideMs);
    }
    recording_->start(Rate->value());
    ticker_.start();
}

void TRecordfrm::stopRecording()
{
    if (!recording_ || result_ || failure_)
        return;
    ticker_.stop();
    try {
        result_ = recording_->stop();
    } catch (...) {
        failure_ = std::current_exception();
    }
    refresh();
    accept();
}

void TRecordfrm::refresh()
{
    if (!recording_)
        return;
    Elapsed->setText(clockText(recording_->elapsed()));
    Frames->setText(QString::number(recording_->framesTaken()));
    if (!result_ && !failure_)
        if (std::exception_ptr failed = recording_->failure()) {
            ticker_.stop();
            failure_ = failed;
            recording_.reset();
            reject();
        }
}

} // namespace capture
