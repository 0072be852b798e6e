#pragma once
// Rows of 32-bit B,G,R,X pixels that someone else holds: the screen's
// shared memory during a grab, or a 32-bit bitmap. The X byte may hold
// anything; readers ignore it.

#include <cstddef>
#include <cstdint>

namespace core {

class PixelRows32 {
public:
    PixelRows32() = default;
    PixelRows32(std::uint8_t* data, std::size_t stride, int width, int height)
        : data_(data), stride_(stride), width_(width), height_(height)
    {
    }

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t stride() const { return stride_; }
    std::uint8_t* row(int y) const { return data_ + std::size_t(y) * stride_; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t stride_ = 0;
    int width_ = 0;
    int height_ = 0;
};

} // namespace core
