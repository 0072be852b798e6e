#pragma once
// Stamping a cursor or icon picture into a bitmap.

#include "core/image/Bitmap.h"
#include "core/image/Cursor.h"

namespace core {

// The system's icon and cursor size.
constexpr int kStandardCursorSize = 32;

// Draws the picture with its top-left corner at x, y (the hot spot plays no
// part), scaled to width x height: where the AND mask is 1 the target stays
// and is XORed with the colour image, elsewhere the colour image replaces
// it; a picture with alpha is blended instead. Indexed targets take the
// nearest colour of their palette. Parts outside the target are clipped.
void drawCursor(Bitmap& target, const CursorImage& cursor, int x, int y, int width = kStandardCursorSize,
                int height = kStandardCursorSize);

// Stamps the cursor where the pointer shows it: its hot spot (scaled with
// the picture) lands on x, y.
void stampCursor(Bitmap& target, const CursorImage& cursor, int x, int y, int width, int height);

} // namespace core
