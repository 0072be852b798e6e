#pragma once
// The pointing captures of the real main window on the X11 desktop, driven
// with xdotool while the overlay is up.

#include "ProgramCapture.h"

#include "capture/Capture.h"
#include "capture/CustSnap.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace x11test {

using capture::TCapturefrm;

// xdotool with the arguments given; false when it failed.
inline bool xdotool(const QString& args)
{
    return run(QStringLiteral("xdotool"), args.split(QLatin1Char(' '), Qt::SkipEmptyParts), 20000).has_value();
}

class ProgramPointing : public ProgramCapture {
protected:
    void SetUp() override
    {
        ProgramCapture::SetUp();
        screen = desktop.screenRect();
        // The screen as the capture freezes it, once the program is hidden.
        platform::setSleepFunction([this](int) { atDelay = x.grab(screen); });
    }

    // Runs the command; once its overlay is up, active and on the screen,
    // runs steps on it (the custom region dialog, if it comes, is
    // confirmed first). An overlay the steps leave open is cancelled.
    // False when no overlay came.
    bool pointWith(QAction* command, const std::function<void(TCapturefrm&)>& steps)
    {
        bool came = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<TCustfrm*>(modal)) {
                dialog->ok->click();
                return;
            }
            auto* overlay = qobject_cast<TCapturefrm*>(modal);
            if (!overlay || !overlay->isVisible())
                return;
            poll.stop();
            const auto id = platform::WindowId(overlay->winId());
            came = waitFor(
                [&] {
                    const auto active = desktop.foregroundWindow();
                    // Stacked on top, too: a press before that goes to
                    // the window under the pointer.
                    return overlay->isActiveWindow() && x.viewable(id) && active && active->id == id &&
                           x.pointerOver(xcb_window_t(id));
                },
                20000);
            EXPECT_TRUE(came) << "the overlay did not come up active";
            if (came) {
                EXPECT_EQ(findWindow(desktop, id)->frame, screen) << "the overlay covers the screen";
                steps(*overlay);
            }
            if (overlay->isVisible() && !waitFor([&] { return !overlay->isVisible(); }, 10000))
                overlay->reject();
        });
        poll.start();
        command->trigger();
        return came;
    }

    // A moment for Qt to take in what xdotool did.
    static bool until(const std::function<bool()>& condition) { return waitFor(condition, 10000); }

    // Window mode: moves the pointer to a point until the overlay has taken
    // the move in; each try comes from beside the point, so that it is a move.
    static bool moveTo(TCapturefrm& o, QPoint at)
    {
        return waitFor(
            [&] {
                xdotool(QStringLiteral("mousemove %1 %2").arg(at.x() + 1).arg(at.y()));
                xdotool(QStringLiteral("mousemove %1 %2").arg(at.x()).arg(at.y()));
                return waitFor([&] { return o.MousePos == at; }, 500);
            },
            20000);
    }

    bool pointerFree()
    {
        const QPoint corner = screen.bottomRight();
        return xdotool(QStringLiteral("mousemove %1 %2").arg(corner.x()).arg(corner.y())) && x.pointer() == corner &&
               x.canGrabPointer();
    }

    QRect screen;
    core::Bitmap atDelay;
};

} // namespace x11test
