/*
 * Holds what a node looks like as plain data and builds small images in memory, without touching
 * GL. The two Make functions write a texture's pixels once and then hand it out as a shared
 * pointer to const, which materials keep in a short list searched by property name. A trail
 * gathers points through Start and then Update, which ages and drops old points before it records
 * a new one. A line strip stores two points behind an index check.
 */
#include "platform/render/renderable.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/render/model.h"

namespace hk {

// ---- Textures ----

namespace {

unsigned char ToByte(float v) {
    // Clamping comes first because a value outside 0..255 would not fit the byte. Rounding sends
    // 0.5, which is 127.5, to 128.
    return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

void PutPixel(Texture& t, int x, int y, glm::vec4 c) {
    const std::size_t i = (static_cast<std::size_t>(y) * t.width + x) * 4;
    t.rgba[i + 0] = ToByte(c.r);
    t.rgba[i + 1] = ToByte(c.g);
    t.rgba[i + 2] = ToByte(c.b);
    t.rgba[i + 3] = ToByte(c.a);
}

}  // namespace

TextureRef MakeSolidTexture(std::string name, glm::vec4 color) {
    auto t = std::make_shared<Texture>();
    t->name = std::move(name);
    t->width = t->height = 1;
    t->rgba.resize(4);
    PutPixel(*t, 0, 0, color);
    return t;
}

TextureRef MakeBandTexture(std::string name, glm::vec4 off, glm::vec4 on, int bands) {
    auto t = std::make_shared<Texture>();
    t->name = std::move(name);
    t->width = 4;
    t->height = 64;
    t->rgba.resize(static_cast<std::size_t>(t->width * t->height * 4));
    const int count = std::max(bands, 0);
    for (int y = 0; y < t->height; ++y) {
        // Bands fill from the bottom: a level-3 map glows in the lowest three of six slots.
        const float v = 1.0f - (static_cast<float>(y) + 0.5f) / static_cast<float>(t->height);
        const int slot = static_cast<int>(v * 6.0f);
        const float inSlot = v * 6.0f - static_cast<float>(slot);
        // The margins keep neighbouring bands apart. Slot 0 lights rows 55 to 61: row 55 has
        // inSlot 0.797, just under the limit, while row 62 has 0.14 and stays off. Above six bands
        // nothing more lights up, because v stays below 1 and so slot never passes 5.
        const bool lit = slot < count && inSlot > 0.2f && inSlot < 0.8f;
        for (int x = 0; x < t->width; ++x) PutPixel(*t, x, y, lit ? on : off);
    }
    return t;
}

// ---- Material ----

void Material::SetTexture(std::string_view property, TextureRef texture) {
    auto it = std::find_if(textures.begin(), textures.end(),
                           [&](const auto& e) { return e.first == property; });
    if (!texture) {
        // A null texture is never stored here: it erases the entry, or does nothing when there is
        // none.
        if (it != textures.end()) textures.erase(it);
        return;
    }
    if (it != textures.end()) {
        it->second = std::move(texture);
    } else {
        textures.emplace_back(std::string(property), std::move(texture));
    }
}

TextureRef Material::GetTexture(std::string_view property) const {
    for (const auto& [name, texture] : textures) {
        if (name == property) return texture;
    }
    return nullptr;
}

// ---- Renderable ----

void Renderable::Describe(Fields& f) {
    f("mesh", mesh);
    f("color", material.color);
    f("emission", material.emission);
    std::vector<std::string> names;  // "property=texture"
    for (const auto& [property, texture] : material.textures) {
        names.push_back(property + "=" + (texture ? texture->name : std::string()));
    }
    f("textures", names);
    f("visible", visible);
    f("castShadow", castShadow);
    f("unlit", unlit);
}

// ---- Trail ----

void Trail::Start() {
    points_.clear();
    if (emitting) Record();
}

void Trail::Update() {
    const float dt = DeltaTime();
    for (Point& p : points_) p.age += dt;
    // Ageing and removal come before Record, so a new point starts at age 0 and is not aged in the
    // frame that made it.
    std::erase_if(points_, [&](const Point& p) { return p.age >= time; });
    if (emitting) Record();
}

void Trail::Record() {
    const glm::vec3 here = node().position();
    // The distance is taken from the last recorded point, not from last frame, so slow steps add
    // up until they count. Once a resting node's last point expires, the list is empty and a fresh
    // point is recorded at once.
    if (!points_.empty() && glm::distance(points_.back().position, here) < minVertexDistance) {
        return;
    }
    points_.push_back(Point{here, 0.0f});
}

void Trail::Describe(Fields& f) {
    f("time", time);
    f("startWidth", startWidth);
    f("endWidth", endWidth);
    f("startColor", startColor);
    f("endColor", endColor);
    f("emitting", emitting);
    f("pointCount", static_cast<int>(points_.size()));
}

// ---- Line strip ----

void LineStrip::SetPosition(int index, glm::vec3 world) {
    if (index < 0 || index > 1) {
        LogError("LineStrip::SetPosition: index " + std::to_string(index) +
                 " is not 0 or 1; a line strip has two points");
        return;
    }
    positions[static_cast<std::size_t>(index)] = world;
}

glm::vec3 LineStrip::GetPosition(int index) const {
    if (index < 0 || index > 1) return glm::vec3(0.0f);
    return positions[static_cast<std::size_t>(index)];
}

void LineStrip::Describe(Fields& f) {
    f("positions", positions);
    f("startWidth", startWidth);
    f("endWidth", endWidth);
    f("startColor", startColor);
    f("endColor", endColor);
    f("visible", visible);
}

// ---- Model names ----

bool IsKnownMesh(std::string_view name) {
    return FindModel(name) != nullptr;
}

}  // namespace hk
