#include "app/DialogFrames.h"

#include "platform/Desktop.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QWindow>

DialogFrames::DialogFrames() { QCoreApplication::instance()->installEventFilter(this); }

DialogFrames::~DialogFrames()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

Qt::WindowFlags DialogFrames::closeButtonOnly(Qt::WindowFlags flags)
{
    // A dialog that chose its buttons one by one (CustomizeWindowHint) may
    // have left the close button out on purpose; any other gets one.
    if (!(flags & Qt::CustomizeWindowHint))
        flags |= Qt::WindowCloseButtonHint;
    flags &= ~(Qt::WindowMinMaxButtonsHint | Qt::WindowFullscreenButtonHint | Qt::WindowShadeButtonHint |
               Qt::WindowContextHelpButtonHint);
    // Without CustomizeWindowHint Qt would add its default buttons again.
    return flags | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
}

bool DialogFrames::eventFilter(QObject* watched, QEvent* event)
{
    // A Show that the window system sends (a window restored) comes after
    // the map; the one that counts is Qt's own, just before it.
    if (event->type() != QEvent::Show || event->spontaneous())
        return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow())
        return false;
    const Qt::WindowFlags flags = dialog->windowFlags();
    const Qt::WindowType type = dialog->windowType();
    // Frameless and full-screen windows (overlays) have no title bar, and a
    // window type changed for one would cost them their full screen.
    if ((type != Qt::Dialog && type != Qt::Tool && type != Qt::Window) ||
        (flags & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)) ||
        (dialog->windowState() & Qt::WindowFullScreen))
        return false;
    const Qt::WindowFlags wanted = closeButtonOnly(flags);
    if (wanted != flags) {
        // setWindowFlags() would hide the dialog and make its native window
        // anew in the middle of showing it; hand the flags to both directly.
        dialog->overrideWindowFlags(wanted);
        if (QWindow* window = dialog->windowHandle())
            window->setFlags(wanted);
    }
    platform::desktop().keepOnlyCloseButton(platform::WindowId(dialog->winId()));
    return false;
}
