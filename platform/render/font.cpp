/*
 * Turns UTF-8 text into textured quads. Load bakes the glyphs with stb_truetype as signed distance
 * fields in one atlas and keeps metrics and kerning at the bake size; until it has succeeded,
 * measuring gives 0 and Layout adds nothing. Layout has Lines split the text, which measures
 * through LineWidth, then walks each line with NextCodepoint, GlyphFor and Kern, scaling by
 * fontSize / kBakeSize. LineWidth and Layout add up the same advances and kerns, so wrapping and
 * alignment agree with the quads.
 */
#include "platform/render/font.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace hk {

namespace embedded {
extern const unsigned char kFont[];
extern const std::size_t kFontSize;
}  // namespace embedded

// Needs i below s.size(). A byte that breaks a sequence is not consumed, so the next call starts
// on it. The bytes C3 A9 give 3, then 3 * 64 + 0x29 = 0xE9.
uint32_t NextCodepoint(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return 0xFFFD;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

bool Font::Load() {
    stbtt_fontinfo info;
    // Failure returns before any member is touched, so loaded() answers as it did before the call.
    if (!stbtt_InitFont(&info, embedded::kFont, stbtt_GetFontOffsetForIndex(embedded::kFont, 0)))
        return false;
    const float scale = stbtt_ScaleForMappingEmToPixels(&info, kBakeSize);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    ascent_ = static_cast<float>(ascent) * scale;
    descent_ = static_cast<float>(descent) * scale;
    lineGap_ = static_cast<float>(gap) * scale;

    atlas_.assign(static_cast<std::size_t>(kAtlasWidth * kAtlasHeight), 0);
    const std::size_t latin = kLast - kFirst + 1;
    glyphs_.assign(latin + std::size(kExtra), Glyph{});
    int penX = 1, penY = 1, rowHeight = 0;
    for (std::size_t slot = 0; slot < glyphs_.size(); ++slot) {
        const int cp =
            slot < latin ? kFirst + static_cast<int>(slot) : static_cast<int>(kExtra[slot - latin]);
        if (cp >= 127 && cp < 160) continue;  // control characters
        const int index = stbtt_FindGlyphIndex(&info, cp);
        // Index 0 means the font lacks the character; the slot stays not present and GlyphFor
        // falls back to '?'.
        if (index == 0 && cp != ' ') continue;
        Glyph& g = glyphs_[slot];
        int advance = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&info, index, &advance, &lsb);
        g.present = true;
        g.advance = static_cast<float>(advance) * scale;
        int w = 0, h = 0, xoff = 0, yoff = 0;
        // The field drops 24 levels per pixel, so at the edge of the 5 pixel padding it is down to
        // 128 - 120 = 8, close to the 0 of the empty atlas.
        unsigned char* sdf = stbtt_GetGlyphSDF(&info, scale, index, kPadding, 128, kDistanceScale,
                                               &w, &h, &xoff, &yoff);
        if (!sdf) continue;  // a space: advance only
        // Rows fill left to right, and a new row starts below the tallest glyph of the last. The
        // spare texel between cells keeps linear filtering from reaching a neighbour.
        if (penX + w + 1 > kAtlasWidth) {
            penX = 1;
            penY += rowHeight + 1;
            rowHeight = 0;
        }
        if (penY + h + 1 > kAtlasHeight) {
            stbtt_FreeSDF(sdf, nullptr);
            break;  // the atlas is full: the rest shows as '?'
        }
        for (int y = 0; y < h; ++y) {
            std::copy_n(sdf + y * w, w, atlas_.begin() + (penY + y) * kAtlasWidth + penX);
        }
        stbtt_FreeSDF(sdf, nullptr);
        // stb measures yoff downwards from the baseline to the bitmap's top, while the quad needs
        // its bottom edge with y up: yoff -30 and h 32 give -2, two pixels below the baseline.
        g.offset = glm::vec2(static_cast<float>(xoff), -static_cast<float>(yoff + h));
        g.size = glm::vec2(static_cast<float>(w), static_cast<float>(h));
        const glm::vec2 atlas(static_cast<float>(kAtlasWidth), static_cast<float>(kAtlasHeight));
        // Atlas rows run top down, so the quad's bottom edge takes the larger v.
        g.uvMin = glm::vec2(static_cast<float>(penX), static_cast<float>(penY + h)) / atlas;
        g.uvMax = glm::vec2(static_cast<float>(penX + w), static_cast<float>(penY)) / atlas;
        penX += w + 1;
        rowHeight = std::max(rowHeight, h);
    }
    kerning_.assign(96 * 96, 0.0f);
    for (int a = 32; a < 128; ++a) {
        for (int b = 32; b < 128; ++b) {
            kerning_[static_cast<std::size_t>((a - 32) * 96 + (b - 32))] =
                static_cast<float>(stbtt_GetCodepointKernAdvance(&info, a, b)) * scale;
        }
    }
    return true;
}

// Needs a loaded font, because even the fallback indexes glyphs_; LineWidth and Layout test
// loaded() first.
const Font::Glyph& Font::GlyphFor(uint32_t cp) const {
    if (cp >= kFirst && cp <= kLast && glyphs_[cp - kFirst].present) return glyphs_[cp - kFirst];
    if (cp > kLast) {
        for (std::size_t i = 0; i < std::size(kExtra); ++i) {
            const Glyph& g = glyphs_[kLast - kFirst + 1 + i];
            if (kExtra[i] == cp && g.present) return g;
        }
    }
    return glyphs_['?' - kFirst];
}

// The callers' prev of 0 at a line's start lies outside the table and so adds no kerning.
float Font::Kern(uint32_t a, uint32_t b) const {
    if (a < 32 || a >= 128 || b < 32 || b >= 128 || kerning_.empty()) return 0.0f;
    return kerning_[(a - 32) * 96 + (b - 32)];
}

float Font::LineHeight(float fontSize) const {
    return (ascent_ - descent_ + lineGap_) * fontSize / kBakeSize;
}

float Font::LineWidth(std::string_view text, float fontSize) const {
    if (!loaded()) return 0.0f;
    float w = 0.0f;
    uint32_t prev = 0;
    for (std::size_t i = 0; i < text.size();) {
        const uint32_t cp = NextCodepoint(text, i);
        w += GlyphFor(cp).advance + Kern(prev, cp);
        prev = cp;
    }
    return w * fontSize / kBakeSize;
}

// The lines are views into text, whose storage must outlive them.
std::vector<std::string_view> Font::Lines(std::string_view text, float fontSize,
                                          float maxWidth) const {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // With <=, an empty text still yields one empty line, and so does the end of a text that
    // closes with a newline.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view paragraph = text.substr(start, end - start);
        // Greedy wrap: take words while they fit; a word wider than the box stands alone.
        while (maxWidth > 0.0f && LineWidth(paragraph, fontSize) > maxWidth) {
            std::size_t cut = std::string_view::npos;
            for (std::size_t k = paragraph.find(' '); k != std::string_view::npos;
                 k = paragraph.find(' ', k + 1)) {
                // Keeps the last space whose prefix fits: if "aa bb cc" has room for "aa bb", cut
                // moves from 2 to 5 and "cc" is left for the next round.
                if (LineWidth(paragraph.substr(0, k), fontSize) <= maxWidth) {
                    cut = k;
                } else {
                    break;
                }
            }
            // Not even the first word fits, so it is cut off alone; without a space the rest goes
            // out whole.
            if (cut == std::string_view::npos) {
                cut = paragraph.find(' ');
                if (cut == std::string_view::npos) break;
            }
            lines.push_back(paragraph.substr(0, cut));
            paragraph = paragraph.substr(cut + 1);
        }
        lines.push_back(paragraph);
        start = end + 1;
    }
    return lines;
}

void Font::Layout(std::string_view text, const TextBox& box, std::vector<GlyphQuad>& out) const {
    if (!loaded() || text.empty()) return;
    const float k = box.fontSize / kBakeSize;
    const float lineHeight = LineHeight(box.fontSize);
    const auto lines = Lines(text, box.fontSize, box.wrap ? box.size.x : 0.0f);
    const float blockHeight = lineHeight * static_cast<float>(lines.size());
    // Top of the block, by the vertical alignment.
    float top = box.min.y + box.size.y;
    // A 40 pixel block in a 100 pixel box at 0 has its top at 70, with 30 free on either side.
    if (box.vertical == 1) top = box.min.y + (box.size.y + blockHeight) * 0.5f;
    if (box.vertical == 2) top = box.min.y + blockHeight;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const std::string_view line = lines[l];
        const float w = LineWidth(line, box.fontSize);
        float x = box.min.x;
        if (box.horizontal == 1) x = box.min.x + (box.size.x - w) * 0.5f;
        if (box.horizontal == 2) x = box.min.x + box.size.x - w;
        // Half the line gap goes above the ascent, which leaves the other half below the descent.
        const float baseline =
            top - static_cast<float>(l) * lineHeight - (ascent_ + lineGap_ * 0.5f) * k;
        uint32_t prev = 0;
        for (std::size_t i = 0; i < line.size();) {
            const uint32_t cp = NextCodepoint(line, i);
            const Glyph& g = GlyphFor(cp);
            x += Kern(prev, cp) * k;
            if (g.size.x > 0.0f) {
                GlyphQuad q;
                q.min = glm::vec2(x, baseline) + g.offset * k;
                q.max = q.min + g.size * k;
                q.uvMin = g.uvMin;
                q.uvMax = g.uvMax;
                out.push_back(q);
            }
            x += g.advance * k;
            prev = cp;
        }
    }
}

}  // namespace hk
