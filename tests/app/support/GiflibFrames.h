/*
 * Reads a GIF through giflib and rebuilds what each frame shows. Each frame's opaque pixels are
 * painted onto one running canvas, and a full copy of the canvas is kept per frame together with
 * its delay. `read` stays false, with no frames, when the file cannot be opened or fully read.
 */
#pragma once
// giflib's view of a saved animation, independent of our reader: every frame
// composed over the ones before (transparent pixels show what was there),
// with its delay in hundredths.

#include "core/image/Color.h"

#include <QFile>
#include <QString>

#include <gif_lib.h>

#include <vector>

struct GiflibFrames {
    bool read = false;
    int width = 0, height = 0;
    std::vector<std::vector<core::Color>> frames;
    std::vector<int> delays;

    // The total of all frame delays, in hundredths of a second.
    long long duration() const
    {
        long long sum = 0;
        for (int d : delays)
            sum += d;
        return sum;
    }
};

inline GiflibFrames giflibCompose(const QString& path)
{
    GiflibFrames d;
    int error = 0;
    GifFileType* g = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    if (!g)
        return d;
    if (DGifSlurp(g) == GIF_OK) {
        d.read = true;
        d.width = g->SWidth;
        d.height = g->SHeight;
        // The canvas starts with every pixel at colour value 0 and is never cleared between
        // frames.
        std::vector<core::Color> canvas(std::size_t(d.width) * std::size_t(d.height), 0);
        for (int i = 0; i < g->ImageCount; ++i) {
            const SavedImage& si = g->SavedImages[i];
            GraphicsControlBlock gcb{};
            // Preset so that a frame without a graphic control extension has no transparent index.
            gcb.TransparentColor = NO_TRANSPARENT_COLOR;
            DGifSavedExtensionToGCB(g, i, &gcb);
            // A frame's local colour map takes precedence over the global one.
            const ColorMapObject* map = si.ImageDesc.ColorMap ? si.ImageDesc.ColorMap : g->SColorMap;
            for (int y = 0; y < si.ImageDesc.Height; ++y)
                for (int x = 0; x < si.ImageDesc.Width; ++x) {
                    const int v = si.RasterBits[y * si.ImageDesc.Width + x];
                    if (v == gcb.TransparentColor)
                        continue;
                    const GifColorType c = map->Colors[v];
                    // Frame pixels are placed at the frame's Left/Top offset on the screen-sized
                    // canvas.
                    canvas[std::size_t(si.ImageDesc.Top + y) * std::size_t(d.width) + std::size_t(si.ImageDesc.Left + x)] =
                        core::rgb(c.Red, c.Green, c.Blue);
                }
            // A copy of the whole canvas, so later frames do not change this one.
            d.frames.push_back(canvas);
            d.delays.push_back(gcb.DelayTime);
        }
    }
    // Closed on both the success and the slurp-failure paths.
    DGifCloseFile(g, &error);
    return d;
}
