// JPEG encoding at quality 75 from a core::Bitmap against calling
// libjpeg-turbo directly with the same settings on the same pixels.
#include "Screenshot.h"

#include "core/formats/Jpeg.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

using bench::screen;
using bench::screenSizes;

// Times core::encodeJpeg at quality 75 on the bitmap screen() returns for the width and height in
// the two benchmark arguments; jpeg_bytes reports the size of the last encode, so output sizes can
// be compared as well as times.
void BM_EncodeBitmap(benchmark::State& state)
{
    const core::Bitmap& src = screen(int(state.range(0)), int(state.range(1)));
    std::size_t size = 0;
    for (auto _ : state) {
        const auto bytes = core::encodeJpeg(src, {.quality = 75});
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["jpeg_bytes"] = double(size);
}
BENCHMARK(BM_EncodeBitmap)->Apply(screenSizes);

// The whole compressor is created, set up and destroyed inside the timed loop, so its setup cost
// is counted on every encode.
void BM_EncodeLibjpegDirect(benchmark::State& state)
{
    const core::Bitmap& src = screen(int(state.range(0)), int(state.range(1)));
    unsigned long size = 0;
    for (auto _ : state) {
        jpeg_compress_struct info{};
        jpeg_error_mgr err{};
        info.err = jpeg_std_error(&err);
        jpeg_create_compress(&info);
        unsigned char* buffer = nullptr;
        size = 0;
        // libjpeg allocates and grows buffer itself and stores the final length in size at
        // jpeg_finish_compress; the caller must free it, which is done after the encode.
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = JDIMENSION(src.width());
        info.image_height = JDIMENSION(src.height());
        // Rows are passed unconverted, so each must hold four bytes per pixel in B, G, R, unused
        // order.
        info.input_components = 4;
        info.in_color_space = JCS_EXT_BGRX;
        // jpeg_set_defaults must follow in_color_space, because the defaults it picks depend on
        // that colour space.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 75, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(src.row(int(info.next_scanline)));
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
        jpeg_destroy_compress(&info);
    }
    state.counters["jpeg_bytes"] = double(size);
}
BENCHMARK(BM_EncodeLibjpegDirect)->Apply(screenSizes);

} // namespace

BENCHMARK_MAIN();
