// Window titles in COMPOUND_TEXT: the escape sequences X programs write.

#include "platform/x11/CompoundText.h"

#include <gtest/gtest.h>

#include <string>

using platform::x11::decodeCompoundText;

TEST(CompoundText, DecodesTheSetsXProgramsUse)
{
    struct Case {
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"Gr\xfc\xdf" "e", "Grüße"}, // Latin-1 in GR without any escape
        // xterm -T "Grüße 漢字 Ελλάδα Привет 한국" as xterm writes it
        {"Gr\xfc\xdf" "e \x1b$(B4A;z\x1b(B \x1b-F\xc5\xeb\xeb\xdc\xe4\xe1 \x1b-L\xbf\xe0\xd8\xd2\xd5\xe2 "
         "\x1b$(CGQ19\x1b(B",
         "Grüße 漢字 Ελλάδα Привет 한국"},
        {"\x1b$)A\xd6\xd0\xce\xc4", "中文"},            // GB 2312 in GR
        {"\x1b$B4A;z\x1b(B!", "漢字!"},                  // the short form for GL
        {"\x1b(J\\~\x1b)I\xb1", "¥‾ｱ"},                  // JIS X 0201
        {"a\x1b%G\xe2\x82\xac\x1b%@b", "a€b"},           // a UTF-8 segment
        {"\x1b%/2\x80\x8b" "big5-0\x02\xa4\xa4\xa4\xe5", "中文"}, // an extended segment
        {"\x9b" "1]right\x9b]", "right"},                  // direction marks
        {"tab\tnew\nbell\x07", "tab\tnew\nbell"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeCompoundText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(CompoundText, CutOrUnknownSequencesGiveReplacementsAndNeverOverrun)
{
    EXPECT_EQ(decodeCompoundText("\x1b$(B4A;"), QStringLiteral("漢\uFFFD"));    // half a character
    EXPECT_EQ(decodeCompoundText("\x1b$(Q!!x"), QStringLiteral("\uFFFD\uFFFD")); // an unknown double-byte set
    for (const char* cut : {"\x1b", "\x1b$", "\x1b$(", "\x1b%/1", "\x1b%/1\x81", "\x1b%/1\x81\xff" "ab", "\x1b%G",
                            "\x9b", "\x9b" "12"})
        EXPECT_NO_THROW(decodeCompoundText(cut)) << cut;
    EXPECT_EQ(decodeCompoundText("\x1b%/1\x80\x82" "ab"), QString()); // a segment without its name's end
}
