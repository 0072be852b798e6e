/*
 * Reduces the source picture to the target's colours, counts them, then converts it to the
 * display's format for the new window.
 */
#include "document/Duplicate.h"

#include "document/ChldSnap.h"
#include "platform/Desktop.h"

TImagefrm* CreateDuplicate(const TImagefrm& source, core::ReduceTarget target)
{
    const core::Bitmap reduced = core::ReduceColorDepth(target, source.bitmap());
    const int count = core::colorCount(reduced);
    return NewUntitledImageWindow(core::convertFormat(reduced, platform::displayPixelFormat()), count);
}
