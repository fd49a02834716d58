#pragma once
// The game's font: the embedded DejaVu Sans Bold, baked once into a signed-distance atlas so one
// texture draws crisp text at any size (and outlines cost nothing). Layout runs on the CPU and is
// testable without GL: lines, word wrap inside a box, the nine alignments.

#include <cstdint>
#include <glm/glm.hpp>
#include <string_view>
#include <vector>

namespace hk {

/// One glyph's quad, in pixels from the layout box's bottom-left, and its atlas coordinates.
struct GlyphQuad {
    glm::vec2 min{0.0f}, max{0.0f};
    glm::vec2 uvMin{0.0f}, uvMax{0.0f};
};

/// Where a text goes: its box (pixels from the bottom-left), size and alignment.
struct TextBox {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};
    float fontSize = 32.0f;  // pixels from one baseline to the next, as the font designs it
    int horizontal = 1;      // 0 left, 1 centre, 2 right
    int vertical = 1;        // 0 top, 1 middle, 2 bottom
    bool wrap = true;        // break lines at spaces to fit the box's width
};

class Font {
public:
    /// Bakes the atlas from the embedded font; false when the font data is unusable.
    bool Load();
    bool loaded() const { return !atlas_.empty(); }

    int atlasWidth() const { return kAtlasWidth; }
    int atlasHeight() const { return kAtlasHeight; }
    /// One byte per texel: 128 on the outline, more inside, less outside.
    const std::vector<unsigned char>& atlas() const { return atlas_; }
    /// Atlas texels per pixel of distance at the bake size, for the shader's edge width.
    float distanceScale() const { return kDistanceScale; }
    /// The bake size: a glyph drawn at this font size covers its atlas cell one to one.
    float bakeSize() const { return kBakeSize; }

    /// Pixels from one line's top to the next line's top at a font size.
    float LineHeight(float fontSize) const;
    /// Width in pixels of one line of text at a font size (no wrapping).
    float LineWidth(std::string_view text, float fontSize) const;
    /// Splits text into lines (at '\n', and at spaces to fit `maxWidth` when it is above 0).
    std::vector<std::string_view> Lines(std::string_view text, float fontSize,
                                        float maxWidth) const;
    /// Lays out the text in the box; characters the font lacks show as '?'.
    void Layout(std::string_view text, const TextBox& box, std::vector<GlyphQuad>& out) const;

private:
    // Room for all of Latin-1 and the signs below at the bake size.
    static constexpr int kAtlasWidth = 512;
    static constexpr int kAtlasHeight = 1024;
    static constexpr float kBakeSize = 40.0f;
    static constexpr int kPadding = 5;
    static constexpr float kDistanceScale = 24.0f;  // onedge 128, 24 per pixel
    static constexpr int kFirst = 32, kLast = 255;
    // Beyond Latin-1, the few signs the game's texts use: dashes, quotes, the bullet, the
    // ellipsis, arrows and the minus.
    static constexpr uint32_t kExtra[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                          0x2026, 0x2190, 0x2191, 0x2192, 0x2193, 0x2212};

    struct Glyph {
        bool present = false;
        float advance = 0.0f;                // pixels at the bake size
        glm::vec2 offset{0.0f}, size{0.0f};  // quad from the pen position, y up, bake size
        glm::vec2 uvMin{0.0f}, uvMax{0.0f};
    };
    const Glyph& GlyphFor(uint32_t codepoint) const;
    float Kern(uint32_t a, uint32_t b) const;

    std::vector<unsigned char> atlas_;
    std::vector<Glyph> glyphs_;   // Latin-1 by code point from kFirst, then kExtra in order
    std::vector<float> kerning_;  // pairs of ASCII letters, at the bake size
    float ascent_ = 0.0f, descent_ = 0.0f, lineGap_ = 0.0f;  // bake size, pixels
};

/// Decodes UTF-8 one code point at a time (bad bytes give U+FFFD); advances `i`.
uint32_t NextCodepoint(std::string_view s, std::size_t& i);

}  // namespace hk
