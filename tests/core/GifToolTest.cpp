// imgtool gif-decode: the summary, the frames and the composed steps.

#include "GifTestUtil.h"

#include <gtest/gtest.h>

using namespace core;
using namespace core::gif;
using namespace giftest;

TEST(GifTool, DecodeWritesSummaryFramesAndSteps)
{
    const std::string dir = scratchDir("decode");
    const Color key = rgb(9, 9, 9);
    const auto colors = std::vector<Color>{rgb(200, 0, 0), key, rgb(0, 0, 200)};
    TAnimationInfo info;
    info.LoopCount = 3;
    for (int i = 0; i < 2; ++i) {
        TFrameInfo f;
        // Frame i paints column x with colors[(x + i) % 3], so frame 1 reads red, key, blue and
        // frame 2 key, blue, red; the key first appears second, which the summary checks as
        // transparent_index 1.
        f.Bitmap = std::make_shared<Bitmap>(makeBitmap(3, 2, colors, [i](int x, int) { return (x + i) % 3; }));
        f.Delay = 120;
        f.Disposal = 2;
        f.Transparent = true;
        f.TransparentColor = key;
        f.Comment = i ? "tab\there \"quoted\"" : "";
        info.add(std::move(f));
    }
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(WriteGIF(file, info));
    std::ofstream(dir + "/in.gif", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    ASSERT_EQ(imgtool("gif-decode " + dir + "/in.gif " + dir + "/out"), 0);
    const Bytes summary = readBytes(dir + "/out/summary.json");
    const std::string json(summary.begin(), summary.end());
    for (const char* part : {"\"version\": \"GIF89a\"", "\"width\": 3", "\"loop_count\": 3", "\"delay\": 120",
                             "\"disposal\": 2", "\"transparent\": true", "\"transparent_index\": 1",
                             "\"transparent_color\": \"0x090909\"", "\"comment\": \"tab\\u0009here \\\"quoted\\\"\""})
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;

    // Frame 2's indices: colours 1, 2, 0 by first appearance in frame 1.
    EXPECT_EQ(readBytes(dir + "/out/frame_2.idx"), (Bytes{1, 2, 0, 1, 2, 0}));
    EXPECT_FALSE(readBytes(dir + "/out/frame_2.ppm").empty());
    // Step 2: frame 1 disposed, frame 2 drawn. Its first column has the
    // transparent colour: white (0) in the mask, the other two black (1).
    const Bytes pbm = readBytes(dir + "/out/composite_2.pbm");
    // A 3-pixel PBM row packs into one padded byte, so the last two bytes are the two rows.
    ASSERT_GE(pbm.size(), 2u);
    EXPECT_EQ(pbm[pbm.size() - 2], 0x60);
    EXPECT_EQ(pbm[pbm.size() - 1], 0x60);
    // Steps are numbered from 1, one per frame: two frames give steps 1 and 2 and no step 3.
    EXPECT_TRUE(std::filesystem::exists(dir + "/out/composite_1.ppm"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/out/composite_3.ppm"));

    // Frames only: the same frames, no composed steps.
    ASSERT_EQ(imgtool("gif-decode --frames-only " + dir + "/in.gif " + dir + "/frames"), 0);
    EXPECT_EQ(readBytes(dir + "/frames/frame_2.idx"), readBytes(dir + "/out/frame_2.idx"));
    // The summary is byte-identical, so --frames-only changes only which images are written.
    EXPECT_EQ(readBytes(dir + "/frames/summary.json"), summary);
    EXPECT_FALSE(std::filesystem::exists(dir + "/frames/composite_1.ppm"));

    // A file that is not a GIF, here the JSON summary, makes the tool exit with status 1.
    EXPECT_EQ(imgtool("gif-decode " + dir + "/out/summary.json " + dir + "/bad"), 1);
    std::filesystem::remove_all(dir);
}
