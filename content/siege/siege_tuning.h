#pragma once
// Every designer-chosen value of the siege scene in one place: the scene and its templates read
// them from here; the rules (siege/) take them through the fields the scene sets.

namespace hk::siege_tuning {

// ---- Match and scene ----

// ---- Spiders (per kind) ----

/// One spider kind. The path from the spawn point to the princess is about 120 units, 75 of them
/// up the face, so `speed` sets how long a player has to mark and shoot it; `health` is both what
/// the arrows must take (1 each at first) and the gold it pays.
struct SpiderKindTuning {
    float speed;   // world units per second
    float health;  // starting health and gold
    float scale;   // the node's scale: its shapes and model are authored in that scale
};
// A normal spider takes 48 s from the spawn to the princess and 2 s of one bowman's fire; the
// first burst's fast ones arrive after 30 s; a boss needs the whole side's fire for a while.
// The models are made at the size of the collision sphere (body within 5, legs reaching 9, feet
// on the node's plane): at these scales a normal spider spans about 2.5 units of a 9-unit face, a
// boss about 5.
inline constexpr SpiderKindTuning kNormalSpider{2.5f, 3.0f, 0.14f};
inline constexpr SpiderKindTuning kFastSpider{4.0f, 2.0f, 0.12f};
inline constexpr SpiderKindTuning kBigSpider{1.75f, 8.0f, 0.2f};
inline constexpr SpiderKindTuning kBossSpider{1.1f, 25.0f, 0.3f};
// Shapes in the spider's own scale (the sphere's radius is driven from 7 on the ground to 5 on the
// wall): a capsule along the body, head to tail, lying on the wall.
inline constexpr float kSpiderSphereRadius = 7.0f;
inline constexpr float kSpiderCapsuleRadius = 2.5f;
inline constexpr float kSpiderCapsuleHeight = 9.0f;
inline constexpr float kSpiderCapsuleLift = 2.5f;  // the capsule's centre above the feet
inline constexpr float kSpiderAimLift = 3.0f;      // the aim point on the back, above the feet
// Mass of the dead spider's free body: the death push of 50 for one 0.02 s step tips it 1 unit
// per second away from the wall.
inline constexpr float kSpiderMass = 1.0f;
// Animations: the walk cycle at "walkingSpeed" 1, two attack clips whose blow lands part-way,
// and the death clip.
inline constexpr float kSpiderWalkCycleSeconds = 0.8f;
inline constexpr float kSpiderAttack1Seconds = 1.0f;
inline constexpr float kSpiderAttack1BlowSeconds = 0.55f;
inline constexpr float kSpiderAttack2Seconds = 1.2f;
inline constexpr float kSpiderAttack2BlowSeconds = 0.8f;
inline constexpr float kSpiderDeathSeconds = 0.9f;
// The blood splash: a short spray of drops that ends and removes itself.
inline constexpr int kBloodSplashDrops = 24;
inline constexpr float kBloodSplashSeconds = 0.6f;
inline constexpr float kBloodSplashSpeed = 4.0f;

// ---- Princess ----

// ---- Camera ----

// ---- HUD ----

}  // namespace hk::siege_tuning
