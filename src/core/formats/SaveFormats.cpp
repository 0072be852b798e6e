/*
 * Turns a bitmap into the BMP of a chosen depth: bitmapForSave reduces or converts, encodeBmpAs
 * encodes, and saveBmpAs writes the result over writeFileAtomically.
 */
#include "core/formats/SaveFormats.h"

#include "core/formats/Bmp.h"
#include "core/formats/FileIO.h"
#include "core/image/ColorReduction.h"

namespace core {

Bitmap bitmapForSave(const Bitmap& bitmap, BmpSaveFormat format)
{
    switch (format) {
    case BmpSaveFormat::Monochrome: return ReduceColorDepth(ReduceTarget::Monochrome, bitmap);
    case BmpSaveFormat::Colors16: return ReduceColorDepth(ReduceTarget::Colors16, bitmap);
    case BmpSaveFormat::Colors256: return ReduceColorDepth(ReduceTarget::Colors256, bitmap);
    case BmpSaveFormat::Bits16: return convertFormat(bitmap, PixelFormat::Bpp16);
    case BmpSaveFormat::AsIs: break;
    }
    // AsIs falls through to an unchanged copy of the picture.
    return bitmap.copy();
}

std::vector<std::uint8_t> encodeBmpAs(const Bitmap& bitmap, BmpSaveFormat format)
{
    // As is needs no drawing, and no copy.
    return format == BmpSaveFormat::AsIs ? encodeBmp(bitmap) : encodeBmp(bitmapForSave(bitmap, format));
}

void saveBmpAs(const std::string& path, const Bitmap& bitmap, BmpSaveFormat format)
{
    // An existing file stays untouched when writing fails.
    writeFileAtomically(path, encodeBmpAs(bitmap, format));
}

} // namespace core
