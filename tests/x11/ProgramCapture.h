#pragma once
// The real main window on the X11 desktop, in the test process, with the
// helpers its capture tests share: windows of known pixels, waiting for a
// window to settle, and the newest capture's picture.

#include "Support.h"

#include "app/Program.h"
#include "core/image/Bitmap.h"
#include "document/ChldSnap.h"
#include "platform/DevicePixels.h"
#include "platform/Sleep.h"
#include "platform/x11/X11Desktop.h"
#include "shell/ConfigSnap.h"
#include "shell/ProgramWindows.h"
#include "shell/mainSnap.h"
#include "support/SamePixels.h"
#include "support/ScriptedPrompts.h"

#include <QCheckBox>
#include <QScreen>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace x11test {

// Stripes of colours that the depths treat differently: white, colours
// just off white, greys, and colours between the palettes' entries.
class StripedWindow : public QWidget {
public:
    static constexpr QRgb kColors[] = {0xFFFFFF, 0xFEFFFF, 0xC0C0C0, 0x123456, 0xFF0000, 0x00C800, 0x0000FF, 0x7F8081};
    static constexpr int kStripe = 25;
    static constexpr int kCount = int(std::size(kColors));

    StripedWindow()
    {
        setWindowTitle(QStringLiteral("Glintor x11 stripes"));
        setFixedSize(kStripe * kCount, 90);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    static core::Color colorAt(int x) { return core::Color(toColor(kColors[x / kStripe])); }
    static core::Color toColor(QRgb c) { return core::rgb(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c))); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int i = 0; i < kCount; ++i)
            painter.fillRect(i * kStripe, 0, kStripe, height(), QColor(kColors[i]));
    }
};

inline core::Bitmap cut(const core::Bitmap& b, const QRect& r)
{
    core::Bitmap out = b.copy();
    out.crop({r.x(), r.y(), r.width(), r.height()});
    return out;
}

inline int differingPixels(const core::Bitmap& a, const core::Bitmap& b)
{
    int n = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int px = 0; px < std::min(a.width(), b.width()); ++px)
            n += a.pixel(px, y) != b.pixel(px, y);
    return n;
}

class ProgramCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setDesktop(&desktop);
        setPrompts(&prompts);
        windows = std::make_unique<ProgramWindows>();
        program().Configfrm->Delay->setText(QStringLiteral("0"));
        setHide(true);
        ASSERT_TRUE(settled(main())) << "the main window did not come up: " << unsettled;
    }

    void TearDown() override
    {
        platform::setSleepFunction(nullptr);
        windows.reset();
        setPrompts(nullptr);
        platform::setDesktop(nullptr);
    }

    TScreenfrm& main() { return windows->main(); }
    void setHide(bool on) { program().Configfrm->hideprog->setChecked(on); }

    // Waits until the window is framed, shown and painted, its pixels
    // keeping still.
    bool settled(QWidget& w)
    {
        core::Bitmap last;
        int still = 0;
        return waitFor(
            [&] {
                const auto info = findWindow(desktop, platform::WindowId(w.winId()));
                if (!info || !info->visible || !whereQtHasIt(w, info->client)) {
                    const QRect qt(w.mapToGlobal(QPoint(0, 0)), w.size());
                    unsettled = info ? QStringLiteral("shown at %1,%2 %3x%4, Qt has %5,%6 %7x%8 at scale %9 on %10")
                                           .arg(info->client.x()).arg(info->client.y()).arg(info->client.width())
                                           .arg(info->client.height()).arg(qt.x()).arg(qt.y()).arg(qt.width())
                                           .arg(qt.height()).arg(w.devicePixelRatioF())
                                           .arg(w.screen() ? w.screen()->name() : QString())
                                           .toStdString()
                                     : "not on the screen";
                    return false;
                }
                unsettled = "its pixels keep changing";
                core::Bitmap now = x.grab(info->frame);
                still = !now.empty() && samePixels(now, last) ? still + 1 : 0;
                last = std::move(now);
                return still >= 3;
            },
            15000);
    }

    // Whether the window manager has put the window where Qt thinks it is:
    // exactly, at scale 1; within what whole logical units can say, else.
    static bool whereQtHasIt(const QWidget& w, const QRect& client)
    {
        const QRect want = platform::toDevice(w.screen(), QRect(w.mapToGlobal(QPoint(0, 0)), w.size()));
        const int slack = int(std::ceil(w.devicePixelRatioF())) - 1;
        return std::abs(client.x() - want.x()) <= slack && std::abs(client.y() - want.y()) <= slack &&
               std::abs(client.width() - want.width()) <= slack && std::abs(client.height() - want.height()) <= slack;
    }

    bool show(QWidget& w, QPoint pos)
    {
        w.move(pos);
        w.show();
        return settled(w);
    }

    bool activate(QWidget& w) { return activateAndWait(desktop, x, platform::WindowId(w.winId())); }

    // After a capture the program comes back to the front, active: wait for
    // that before the test activates anything else.
    bool backInFront()
    {
        return waitFor([&] {
            const auto active = desktop.foregroundWindow();
            return active && active->id == platform::WindowId(main().winId());
        });
    }

    // The newest capture's picture (the MDI area names no active window
    // while another program is active).
    const core::Bitmap& picture()
    {
        // A new window moves to the front once the main window is active
        // again, which a loaded window manager may take a while to make so.
        waitFor(
            [&] {
                const auto active = desktop.foregroundWindow();
                return active && active->id == platform::WindowId(main().winId());
            },
            5000);
        const auto windows = main().imageWindows();
        static const core::Bitmap none;
        return windows.empty() ? none : windows.front()->bitmap();
    }

    platform::X11Desktop desktop;
    ScriptedPrompts prompts;
    RawX x;
    std::unique_ptr<ProgramWindows> windows;
    std::string unsettled; // why settled() is still waiting
};

} // namespace x11test
