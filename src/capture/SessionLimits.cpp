/*
 * Each check asks the desktop what the session reveals and throws EUnavailable, with a message
 * naming what to use instead, when it is not revealed. GrabActiveWindow and GrabPickedWindow run
 * theirs before their CaptureSession hides anything.
 */
#include "capture/SessionLimits.h"

#include "app/Errors.h"
#include "platform/Desktop.h"

#include <QCoreApplication>

namespace capture {

// Picking a window and the active window both rest on knowsOtherWindows; only the message differs.
void requirePickableWindows()
{
    if (!platform::desktop().knowsOtherWindows())
        throwError<EUnavailable>(QCoreApplication::translate(
            "Capture", "Windows cannot be picked in a Wayland session: the desktop does not tell programs where "
                       "other windows are. Grab Rectangular Area can take the same pixels."));
}

void requireActiveWindow()
{
    if (!platform::desktop().knowsOtherWindows())
        throwError<EUnavailable>(QCoreApplication::translate(
            "Capture", "The active window cannot be captured in a Wayland session: the desktop does not tell "
                       "programs which window is active or where it is. Grab Rectangular Area can take the same "
                       "pixels."));
}

void requireCursorImage()
{
    // Rests on knowsPointer alone, not on whether other windows are known.
    if (!platform::desktop().knowsPointer())
        throwError<EUnavailable>(QCoreApplication::translate(
            "Capture", "The cursor cannot be included in captures in a Wayland session: the desktop does not show "
                       "programs the pointer. Insert Cursor in Image can add a cursor from a file."));
}

} // namespace capture
