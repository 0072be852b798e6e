#pragma once
// Create Duplicate as: a reduced copy of an image in a new window.

#include "core/image/ColorReduction.h"

class TImagefrm;

// A new window captioned "Untitled" whose picture holds only the colours of
// the target (monochrome, the 16 standard colours or the halftone palette),
// drawn into a bitmap of the display's format; its colour count is the
// reduced copy's.
TImagefrm* CreateDuplicate(const TImagefrm& source, core::ReduceTarget target);
