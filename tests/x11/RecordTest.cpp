// Record Area to GIF of the real main window on the X11 desktop: a terminal
// printing a line every 100 ms, recorded about 3 s at 10 frames a second,
// started and stopped with the command's key while the terminal has the
// keyboard. The saved file is read by giflib and by ImageMagick, holds the
// frames of the terminal alone, and is not one gifsicle -O3 makes much
// smaller.

#include "ProgramCapture.h"

#include "animation/AnimSnap.h"
#include "capture/Capture.h"
#include "capture/RecordSnap.h"
#include "gif/GIFImage.h"
#include "support/GiflibFrames.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <csignal>
#include <set>

using namespace x11test;
using capture::TCapturefrm;
using capture::TRecordfrm;

namespace {

bool xdotool(const QString& args)
{
    return run(QStringLiteral("xdotool"), args.split(QLatin1Char(' '), Qt::SkipEmptyParts), 20000).has_value();
}

std::vector<core::Color> colorsOf(const core::Bitmap& b)
{
    std::vector<core::Color> v;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            v.push_back(b.pixel(x, y) & 0xFFFFFF);
    return v;
}

// The last frame ImageMagick composes, as colours; empty when it fails.
std::vector<core::Color> imageMagickLast(const QString& gif, const QString& dir, int frames)
{
    const QString pattern = dir + QStringLiteral("/im_%d.ppm");
    if (!run(QStringLiteral("/usr/bin/convert"), {gif, QStringLiteral("-coalesce"), pattern}, 60000))
        return {};
    QFile f(dir + QStringLiteral("/im_%1.ppm").arg(frames - 1));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    // P6, width, height, 255, then the pixels.
    int fields = 0;
    qsizetype at = 0;
    while (fields < 4 && at < all.size()) {
        while (at < all.size() && QChar(all[at]).isSpace())
            ++at;
        while (at < all.size() && !QChar(all[at]).isSpace())
            ++at;
        ++fields;
    }
    ++at;
    std::vector<core::Color> out;
    for (; at + 2 < all.size() + 0; at += 3)
        out.push_back(core::rgb(std::uint8_t(all[at]), std::uint8_t(all[at + 1]), std::uint8_t(all[at + 2])));
    return out;
}

class ProgramRecord : public ProgramCapture {};

TEST_F(ProgramRecord, TerminalRecordedThreeSecondsAtTenFramesASecond)
{
    QTemporaryDir dir;
    // The terminal: a line every 100 ms, its shell's process id where the
    // test can stop it.
    const QString pidFile = dir.filePath("loop.pid");
    QProcess xterm;
    xterm.start(QStringLiteral("xterm"),
                {QStringLiteral("-T"), QStringLiteral("Glintor x11 printing terminal"), QStringLiteral("-geometry"),
                 QStringLiteral("60x16+520+60"), QStringLiteral("-e"), QStringLiteral("bash"), QStringLiteral("-c"),
                 QStringLiteral("echo $$ > %1; i=0; while :; do echo \"line $i\"; i=$((i+1)); sleep 0.1; done")
                     .arg(pidFile)});
    ASSERT_TRUE(xterm.waitForStarted()) << "xterm is not installed";
    std::optional<platform::WindowInfo> terminal;
    ASSERT_TRUE(waitFor(
        [&] {
            for (const platform::WindowInfo& w : desktop.windowSnapshot())
                if (w.title == QStringLiteral("Glintor x11 printing terminal") && w.visible)
                    terminal = w;
            return terminal && QFile::exists(pidFile);
        },
        20000));
    pid_t loop = 0;
    ASSERT_TRUE(waitFor([&] {
        QFile f(pidFile);
        loop = f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().trimmed().toInt()) : 0;
        return loop > 0;
    }));
    const QRect area = terminal->client.adjusted(2, 2, -2, -2);

    const QString saved = dir.filePath("terminal.gif");
    QRect controlFrame;
    core::Bitmap atStop;
    std::set<core::Color> terminalColours;
    QString elapsedAtStop;
    bool stopped = false, previewed = false;
    QTimer poll;
    poll.setInterval(10);
    enum { Overlay, Control, Recording, Still, Preview } state = Overlay;
    core::Bitmap lastLook;
    QElapsedTimer running, inControl;
    running.start();
    QPointer<TRecordfrm> control;
    bool besideAtStart = false, finished = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (running.elapsed() > 90000) {
            poll.stop();
            ADD_FAILURE() << "stuck in state " << int(state);
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            return;
        }
        switch (state) {
        case Overlay:
            if (auto* o = qobject_cast<TCapturefrm*>(modal); o && o->isVisible() && o->isActiveWindow()) {
                state = Control;
                EXPECT_TRUE(xdotool(QStringLiteral("mousemove %1 %2 mousedown 1 mousemove %3 %4 mouseup 1")
                                        .arg(area.left())
                                        .arg(area.top())
                                        .arg(area.right() + 1)
                                        .arg(area.bottom() + 1)));
            }
            return;
        case Control:
            if (auto* c = qobject_cast<TRecordfrm*>(modal); c && c->isVisible()) {
                // Where it settles once the window manager has framed it
                // (the control places itself again then).
                if (!control) {
                    control = c;
                    inControl.start();
                    QObject::connect(c, &QDialog::finished, [&] { finished = true; });
                }
                // Placed beside the area once the window manager has framed
                // it; a move asked for may still be on its way. A loaded
                // window manager may take its time: then the control must
                // step aside when recording starts.
                const auto shown = findWindow(desktop, platform::WindowId(c->winId()));
                const bool placed = c->frameGeometry() != c->geometry() && settled(*c) && shown &&
                                    !shown->frame.intersects(area);
                if ((!placed && inControl.elapsed() < 15000) || c->Rate->value() != 10)
                    return;
                controlFrame = shown ? shown->frame : QRect();
                besideAtStart = placed;
                // The key starts it while the terminal has the keyboard.
                if (!activateAndWait(desktop, x, terminal->id))
                    ADD_FAILURE() << "the terminal did not become active";
                EXPECT_TRUE(xdotool(QStringLiteral("key ctrl+shift+e")));
                if (waitFor([&] { return !c->Rate->isEnabled(); }, 10000))
                    state = Recording;
                else
                    ADD_FAILURE() << "the key did not start the recording";
            }
            return;
        case Recording:
            if (TRecordfrm* c = control) {
                if (besideAtStart)
                    EXPECT_TRUE(c->isVisible()) << "the control left the screen though there is room for it";
                else
                    EXPECT_FALSE(c->isVisible()) << "the control stayed on the area";
                const core::Bitmap now = x.grab(area);
                for (core::Color v : colorsOf(now))
                    terminalColours.insert(v);
                // Near the end the terminal stops printing, so that the
                // area at the stop is known.
                if (c->Elapsed->text() >= QStringLiteral("0:02.5")) {
                    ::kill(loop, SIGSTOP);
                    state = Still;
                }
            }
            return;
        case Still:
            if (TRecordfrm* c = control) {
                core::Bitmap now = x.grab(area);
                const bool still = samePixels(now, lastLook);
                lastLook = std::move(now);
                if (!still || c->Elapsed->text() < QStringLiteral("0:03.0"))
                    return;
                atStop = lastLook.copy();
                for (core::Color v : colorsOf(atStop))
                    terminalColours.insert(v);
                EXPECT_TRUE(xdotool(QStringLiteral("key ctrl+shift+e")));
                stopped = waitFor([&] { return finished; }, 20000);
                elapsedAtStop = c->Elapsed->text();
                state = Preview;
            }
            return;
        case Preview:
            if (auto* p = qobject_cast<TAnimfrm*>(modal); p && p->isVisible()) {
                poll.stop();
                previewed = true;
                prompts.fileNames = {saved};
                p->SaveRecb->click();
                p->done(QDialog::Accepted);
            }
            return;
        }
    });
    poll.start();
    main().RecordGIF->trigger();
    poll.stop();
    ::kill(loop, SIGCONT);
    xterm.kill();
    xterm.waitForFinished();

    ASSERT_TRUE(stopped) << "the key did not stop the recording";
    ASSERT_TRUE(previewed);
    ASSERT_TRUE(prompts.shown.size() == 1) << prompts.texts().join(' ').toStdString();
    if (besideAtStart) {
        EXPECT_FALSE(controlFrame.intersects(area)) << "the control is on the area";
    }

    const GiflibFrames d = giflibCompose(saved);
    ASSERT_TRUE(d.read) << "giflib cannot read the recording";
    ASSERT_EQ(QSize(d.width, d.height), area.size());
    // How many of the 30 steps found a new picture depends on how fast a
    // loaded machine lets the terminal print; the rate itself is measured
    // by the recording benchmark.
    EXPECT_GE(d.frames.size(), 2u);
    RecordProperty("frames", int(d.frames.size()));
    // The delays add up to the time recorded, as the control's clock (a
    // tenth of a second a step) shows it at the stop: 3 s and the moment
    // the key took to arrive.
    const int tenths =
        elapsedAtStop.section(':', 1).remove('.').toInt() + 600 * elapsedAtStop.section(':', 0, 0).toInt();
    EXPECT_GE(tenths, 30) << elapsedAtStop.toStdString();
    EXPECT_NEAR(double(d.duration()), tenths * 10.0 + 5.0, 10.0) << elapsedAtStop.toStdString();
    RecordProperty("duration_cs", int(d.duration()));
    EXPECT_EQ(d.frames.back(), colorsOf(atStop)) << "the last frame is not the area at the stop";
    // The frames hold the terminal's pixels only: no part of the control.
    for (std::size_t i = 0; i < d.frames.size(); ++i)
        for (core::Color v : d.frames[i])
            ASSERT_TRUE(terminalColours.count(v)) << "frame " << i << " holds a colour the terminal never showed";

    // ImageMagick reads every frame and composes the same last one.
    EXPECT_EQ(imageMagickLast(saved, dir.path(), int(d.frames.size())), d.frames.back());

    // gifsicle -O3 does not make it smaller by more than 2 %.
    const QString optimised = dir.filePath("terminal-O3.gif");
    ASSERT_TRUE(run(QStringLiteral("gifsicle"), {QStringLiteral("-O3"), saved, QStringLiteral("-o"), optimised}, 60000))
        << "gifsicle did not run";
    const double ours = double(QFileInfo(saved).size()), theirs = double(QFileInfo(optimised).size());
    EXPECT_LE((ours - theirs) / ours, 0.02) << ours << " bytes, gifsicle -O3 " << theirs;
    RecordProperty("frames", int(d.frames.size()));
    RecordProperty("bytes", int(ours));
    RecordProperty("gifsicle_O3_bytes", int(theirs));
}

} // namespace
