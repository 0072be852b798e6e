#pragma once
// What a session may not let a capture do. In a Wayland session no program
// learns where other programs' windows are, which one is active, or what
// the pointer shows: those commands say so, and what to use instead,
// before anything is hidden or taken.

namespace capture {

// Grab Window and Client Area.
void requirePickableWindows();
// Grab Active Window and Grab Active Window Client.
void requireActiveWindow();
// Include Cursor in Images.
void requireCursorImage();

} // namespace capture
