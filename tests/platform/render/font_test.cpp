// Text layout with the embedded font: widths, lines, wrapping and the nine alignments.

#include "platform/render/font.h"

#include <gtest/gtest.h>

#include <string>

namespace hk {
namespace {

class FontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(font().Load()); }
    // A function-local static, built on the first call and kept until the program ends, so the
    // font that SetUpTestSuite loads is the same one every test here measures with.
    static Font& font() {
        static Font f;
        return f;
    }
    // Packs the bounding box as (min x, min y, max x, max y). An empty list leaves the inverted
    // start values, so check the quad count first.
    static glm::vec4 Extent(const std::vector<GlyphQuad>& quads) {
        glm::vec4 e(1e9f, 1e9f, -1e9f, -1e9f);
        for (const GlyphQuad& q : quads) {
            e = glm::vec4(glm::min(glm::vec2(e), q.min), glm::max(glm::vec2(e.z, e.w), q.max));
        }
        return e;
    }
};

TEST_F(FontTest, WidthsGrowWithTextAndSize) {
    const float one = font().LineWidth("Gold", 32.0f);
    EXPECT_GT(one, 32.0f);
    EXPECT_NEAR(font().LineWidth("Gold", 64.0f), 2.0f * one, 0.01f);
    EXPECT_GT(font().LineWidth("Gold 125", 32.0f), one);
    EXPECT_EQ(font().LineWidth("", 32.0f), 0.0f);
}

TEST_F(FontTest, LinesBreakAtNewlinesAndWrapAtSpaces) {
    struct Case {
        std::string text;
        float maxWidth;
        std::size_t lines;
    };
    // Wrap widths are multiples of a measured word, so they follow the font's metrics: 1.5 words
    // hold one "spider" per line, giving three lines, and 2.5 hold two with their space, giving
    // two. A width of 0 turns wrapping off, a word wider than the box stays whole, and empty text
    // still counts as one line.
    const float word = font().LineWidth("spider", 30.0f);
    const Case cases[] = {
        {"one line", 0.0f, 1},
        {"two\nlines", 0.0f, 2},
        {"spider spider spider", word * 1.5f, 3},
        {"spider spider spider", word * 2.5f, 2},
        {"unbreakablewordwiderthanthebox", 10.0f, 1},
        {"", 100.0f, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(font().Lines(c.text, 30.0f, c.maxWidth).size(), c.lines) << c.text;
    }
}

TEST_F(FontTest, AlignmentPlacesTheTextInItsBox) {
    TextBox box;
    box.min = {100, 100};
    box.size = {400, 200};
    box.fontSize = 40;
    struct Case {
        int h, v;
    };
    // Three pairs try each horizontal and vertical value once. The box spans x 100 to 500 and y
    // 100 to 300, so its centre is (300, 200); vertical 0 puts the text near y 300 and vertical 2
    // near y 100.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}}) {
        box.horizontal = c.h;
        box.vertical = c.v;
        std::vector<GlyphQuad> quads;
        font().Layout("0:00", box, quads);
        ASSERT_EQ(quads.size(), 4u);
        const glm::vec4 e = Extent(quads);
        // Glyph quads carry the distance field's margin of a few pixels round the ink.
        const float margin = 6.0f;
        EXPECT_GE(e.x, box.min.x - margin);
        EXPECT_LE(e.z, box.min.x + box.size.x + margin);
        EXPECT_GE(e.y, box.min.y - 12.0f - margin);
        EXPECT_LE(e.w, box.min.y + box.size.y + margin);
        const float cx = (e.x + e.z) * 0.5f, cy = (e.y + e.w) * 0.5f;
        if (c.h == 0) {
            EXPECT_LT(cx, 200.0f);
        }
        if (c.h == 1) {
            EXPECT_NEAR(cx, 300.0f, 8.0f);
        }
        if (c.h == 2) {
            EXPECT_GT(cx, 400.0f);
        }
        if (c.v == 0) {
            EXPECT_GT(cy, 240.0f);
        }
        if (c.v == 1) {
            EXPECT_NEAR(cy, 200.0f, 14.0f);
        }
        if (c.v == 2) {
            EXPECT_LT(cy, 160.0f);
        }
    }
}

TEST_F(FontTest, MissingCharactersShowAsAQuestionMark) {
    TextBox box;
    box.size = {400, 100};
    std::vector<GlyphQuad> unknown, question;
    font().Layout("\xe2\x98\x83", box, unknown);  // a snowman the atlas lacks
    font().Layout("?", box, question);
    ASSERT_EQ(unknown.size(), 1u);
    ASSERT_EQ(question.size(), 1u);
    // Equal atlas corners mean both quads show the same glyph.
    EXPECT_EQ(unknown[0].uvMin, question[0].uvMin);
}

TEST_F(FontTest, AllOfLatin1AndTheSignsTheTextsUseAreDrawn) {
    // The arrow of "1.5 → 1.6 shots/s", the dashes, the ellipsis, the minus; and the last of
    // Latin-1, all of which fits in the atlas with them.
    TextBox box;
    box.size = {400, 100};
    std::vector<GlyphQuad> question;
    font().Layout("?", box, question);
    for (const char* sign : {"\xe2\x86\x92", "\xe2\x80\x93", "\xe2\x80\x94", "\xe2\x80\xa6",
                             "\xe2\x88\x92", "\xe2\x86\x91", "\xc3\xbf", "\xc3\x99"}) {
        std::vector<GlyphQuad> quads;
        font().Layout(sign, box, quads);
        ASSERT_EQ(quads.size(), 1u) << sign;
        // A sign the atlas lacked would share the question mark's corner, as in the test above.
        EXPECT_NE(quads[0].uvMin, question[0].uvMin) << sign;
        EXPECT_GT(font().LineWidth(sign, 32.0f), 0.0f) << sign;
    }
}

TEST(Utf8Test, DecodesAndReplacesBadBytes) {
    // One, two and three byte sequences, then a byte that is never valid in UTF-8. Each call moves
    // i past what it read, 1 + 2 + 3 + 1 = 7 bytes, so the calls must stay in this order.
    const std::string s = "a\xc3\xa9\xe2\x82\xac\xff";
    std::size_t i = 0;
    EXPECT_EQ(NextCodepoint(s, i), 'a');
    EXPECT_EQ(NextCodepoint(s, i), 0xE9u);
    EXPECT_EQ(NextCodepoint(s, i), 0x20ACu);
    EXPECT_EQ(NextCodepoint(s, i), 0xFFFDu);
    EXPECT_EQ(i, s.size());
}

}  // namespace
}  // namespace hk
