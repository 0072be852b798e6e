/*
 * Computes where the GIF canvas is drawn in a control and the copies that tile it. With
 * stretching, the canvas fills the client area, or with the ratio kept, a centred band. Otherwise
 * it takes its own size, centred or at the origin. destRect uses isStretched to choose scaling.
 */
#include "core/gif/GifLayout.h"

#include <cmath>

namespace core::gif {

bool isStretched(const LayoutOptions& o, int clientW, int clientH, int imageW, int imageH)
{
    return (o.stretch || o.stretchRatio) && (clientW != imageW || clientH != imageH);
}

Rect destRect(const LayoutOptions& o, int W, int H, int IW, int IH)
{
    const Rect client{0, 0, W, H};
    if (isStretched(o, W, H, IW, IH)) {
        if (o.stretch || !o.stretchRatio)
            return client;
        if (IW <= 0 || IH <= 0)
            return client;
        // Single precision and halves to even, as the original arithmetic.
        const float a = float(W) / float(IW);
        const float b = float(H) / float(IH);
        // Wider client ratio: scale by height, bars left and right; e.g. W=200, H=100, IW=IH=100
        // gives a=2, b=1, m=50, Rect{50,0,100,100}.
        if (a > b) {
            const float m = (float(W) - float(IW) * b) * 0.5f;
            const float l = std::nearbyint(m), r = std::nearbyint(float(W) - m);
            if (!std::isfinite(l) || !std::isfinite(r))
                return client;
            return Rect{int(l), 0, int(r) - int(l), H};
        }
        const float m = (float(H) - float(IH) * a) * 0.5f;
        const float t = std::nearbyint(m), btm = std::nearbyint(float(H) - m);
        if (!std::isfinite(t) || !std::isfinite(btm))
            return client;
        return Rect{0, int(t), W, int(btm) - int(t)};
    }
    if (o.tile)
        return client;
    if (o.center)
        return Rect{(W - IW) / 2, (H - IH) / 2, IW, IH};
    return Rect{0, 0, IW, IH};
}

std::vector<Rect> tileRects(int W, int H, int IW, int IH)
{
    std::vector<Rect> rects;
    if (IW <= 0 || IH <= 0 || W < 0 || H < 0)
        return rects;
    // The <= adds a partial tile at each edge: W=250, IW=100 gives columns 0..2.
    for (int j = 0; j <= H / IH; ++j)
        for (int k = 0; k <= W / IW; ++k)
            rects.push_back(Rect{k * IW, j * IH, IW, IH});
    return rects;
}

} // namespace core::gif
