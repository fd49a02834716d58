#pragma once
// Every designer-chosen value of the zombie-defence scene in one place: the scene and its
// templates read them from here; the rules (zombies/) take them through the fields the scene sets.
//
// Measures the rules fix themselves (placements at radius 15, zombies walking radius 16, turrets
// reaching 10 units, the camera 26 out) are not repeated here; the scenery is laid out round them.

#include <array>
#include <glm/glm.hpp>

#include "common/hud/hint_card_look.h"
#include "common/palette.h"
#include "zombies/match/wave_tuning.h"
#include "zombies/turrets/turret_kind.h"

namespace hk::zombies::tuning {

// ---- Match ----

inline constexpr int kFirstWave = 1;
// Enough for three machine guns, or a railgun and a machine gun, before the first zombie comes.
inline constexpr int kStartCredits = 150;
inline constexpr bool kSpawnZombies = true;
// Wave w brings w + 9 bursts of a zombie per door, a second apart in the first wave and 0.05 s
// closer in each wave after, 0.25 s apart from wave 16 on; 5 s of quiet follow each wave, whose
// end pays 20 credits. A first-wave zombie has 5 health and walks 2 units a second; each wave
// adds 0.5 health and 0.1 speed, up to 3.
inline constexpr WaveTuning kWaves{
    .extraBursts = 9,
    .firstSpawnDelay = 1.0f,
    .spawnDelayDrop = 0.05f,
    .minSpawnDelay = 0.25f,
    .wavePause = 5.0f,
    .wavePay = 20,
    .baseHealth = 4.5f,
    .healthPerWave = 0.5f,
    .baseSpeed = 1.9f,
    .wavesPerSpeedUnit = 10.0f,
    .maxSpeed = 3.0f,
};
// A kill pays 5: a machine gun pays for itself in ten.
inline constexpr int kCreditsPerKill = 5;

// ---- Tower and ramp ----

// The round tower and the ramp winding up round it, as the scenery's meshes draw them: the ramp's
// surface at angle a (degrees, 0 on the -z side, 90 on +x) lies at kRampBaseHeight +
// kRampRisePerDegree · a, 7.2 up per turn like the placement spirals, from the ground at
// a = -360 to its top end at a = 1800.
inline constexpr float kTowerRadius = 14.8f;
inline constexpr float kTowerHeight = 52.0f;
inline constexpr int kTowerSides = 40;
inline constexpr float kTowerWallThickness = 1.0f;  // of the wall's collision, in from its faces
inline constexpr float kRampOuterRadius = 18.5f;
inline constexpr float kRampBaseHeight = 7.2f;
inline constexpr float kRampRisePerDegree = 0.02f;
inline constexpr float kRampStartAngle = -360.0f;
inline constexpr float kRampEndAngle = 1800.0f;
inline constexpr float kRampThickness = 0.6f;
// The ramp collides as flat-topped pieces this many degrees long: within a centimetre of the
// drawn surface where zombies walk, and long enough that one stands on one or two of them.
inline constexpr float kRampPieceDegrees = 10.0f;

// ---- Doors ----

// Two door frames across the first turn of the ramp, half a turn apart. Their middle lies just
// off the wall so that some zombies of the 1 by 1 spawn square land within 15.2 of the axis (they
// step away from the wall first) and none inside the tower.
inline constexpr std::array<float, 2> kSpawnDoorAngles{-340.0f, -160.0f};
inline constexpr float kDoorRadius = 15.6f;
inline constexpr float kSpawnLift = 0.1f;  // zombies drop this far onto the ramp
// The tower's own door near the top of the ramp; its trigger fills the opening.
inline constexpr float kEntranceDoorAngle = 1785.0f;
inline constexpr glm::vec3 kDoorTriggerSize{3.0f, 3.0f, 1.0f};  // across the ramp, up, along it

// ---- Zombies ----

// A zombie is about 1.8 tall on its feet (the node's origin), its shape a little wider than the
// model so that near misses count; mass 1 makes a blast of 400 for one 0.02 s step throw it at
// 8 units per second.
inline constexpr float kZombieCapsuleRadius = 0.45f;
inline constexpr float kZombieCapsuleHeight = 1.8f;
inline constexpr float kZombieMass = 1.0f;
inline constexpr float kZombieFriction = 0.6f;
// Two walks: a shamble and a slower limp, as "WalkStyle" 0 and 1.
inline constexpr float kShambleCycleSeconds = 1.1f;
inline constexpr float kLimpCycleSeconds = 1.4f;

// ---- Turrets (per kind) ----

/// One turret kind: what the kind's template gives its `Turret`, and its beam.
struct TurretKindTuning {
    float fireRate;  // shots per second
    float damage;    // per hit at level 0 (a first-wave zombie has 5 health)
    bool explosion;
    bool punchThrough;
    float beamWidth;
    glm::vec4 beamColor;
};
// A turret turns only 30 degrees a second and fires within 5 degrees of its aim, so most shots
// at a zombie walking past graze the ramp instead: one hit should count. The machine gun kills a
// first-wave zombie in three hits; the cannon's blast takes most of a group at once; the
// railgun's slow shot goes through two zombies in a row.
inline constexpr TurretKindTuning kMachineGun{4.0f,  2.0f,  false,
                                              false, 0.04f, {1.0f, 0.9f, 0.4f, 1.0f}};
inline constexpr TurretKindTuning kCannon{0.8f,  8.0f,  true,
                                          false, 0.12f, {1.0f, 0.55f, 0.15f, 1.0f}};
inline constexpr TurretKindTuning kRailgun{0.6f, 12.0f, false,
                                           true, 0.07f, {0.45f, 0.9f, 1.0f, 1.0f}};
// What they cost: a build, and the unit of the upgrades (level L to L + 1 costs unit · (L + 1));
// a sale gives back half of all spent.
inline constexpr TurretPrices kTurretPrices{
    .machineGunCost = 50,
    .cannonCost = 75,
    .railgunCost = 100,
    .machineGunUpgradeUnit = 10,
    .cannonUpgradeUnit = 15,
    .railgunUpgradeUnit = 20,
};
// Where the head sits on the base and the barrel on the head, out from the wall.
inline constexpr float kTurretHeadLift = 0.6f;
inline constexpr float kTurretBarrelLift = 0.35f;
// The glowing bands of the upgrade levels.
inline constexpr glm::vec4 kUpgradeGlowOff{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr glm::vec4 kUpgradeGlowOn{1.0f, 0.75f, 0.2f, 1.0f};
inline constexpr int kUpgradeTextureCount = 7;  // levels 0 to 6

// ---- Placements ----

// The tap shape of a turret placement: it covers the pad and the turret standing on it, from
// the wall out to radius 16 (zombies walk below it, their heads 0.5 under its bottom).
inline constexpr glm::vec3 kPlacementBoxSize{1.5f, 1.5f, 1.1f};
inline constexpr float kPlacementBoxOut = 0.45f;  // its centre this far out from the placement

// ---- Effects ----

/// A burst of particles that dies out and removes itself.
struct BurstTuning {
    int count;
    float seconds;   // the longest a particle lives (the shortest lives half of it)
    float speed;     // the fastest (the slowest goes 0.4 of it)
    glm::vec2 size;  // smallest and largest
    float gravity;   // 1 falls like a body
    glm::vec4 startColor;
    glm::vec4 endColor;
};
// A few drops where a shot hits, a spray where a zombie dies, fire and sparks where a shell bursts.
inline constexpr BurstTuning kBloodSplash{
    12, 0.5f, 3.0f, {0.05f, 0.12f}, 1.0f, {0.35f, 0.05f, 0.02f, 1.0f}, {0.2f, 0.02f, 0.0f, 0.0f}};
inline constexpr BurstTuning kBloodBurst{
    40, 0.9f, 5.0f, {0.08f, 0.22f}, 1.0f, {0.4f, 0.06f, 0.03f, 1.0f}, {0.22f, 0.03f, 0.0f, 0.0f}};
// Where a zombie dies the dust it raises, rising and spreading; and its pay floating up from
// above its head in the credits' gold.
inline constexpr BurstTuning kDeathPuff{
    16, 0.8f, 1.8f, {0.5f, 1.0f}, -0.08f, {0.62f, 0.6f, 0.55f, 0.7f}, {0.5f, 0.48f, 0.45f, 0.0f}};
inline constexpr float kKillPayLift = 2.2f;
inline constexpr int kKillPayFontSize = 40;
inline constexpr glm::vec4 kKillPayColor{1.0f, 0.82f, 0.3f, 1.0f};
// Sounds: the shots come by the dozen, the deaths by the handful; the music as the siege's.
inline constexpr float kShotVolume = 0.6f;
inline constexpr float kDeathVolume = 0.8f;
inline constexpr float kMusicVolume = 0.5f;
// A hit lights the zombie for an instant.
inline constexpr glm::vec4 kHitFlashColor{1.0f, 0.95f, 0.8f, 0.9f};
inline constexpr float kHitFlashSeconds = 0.1f;
inline constexpr BurstTuning kBlast{
    60, 0.6f, 9.0f, {0.15f, 0.45f}, 0.3f, {1.0f, 0.75f, 0.3f, 1.0f}, {0.35f, 0.3f, 0.3f, 0.0f}};

// ---- Looks ----

inline constexpr float kTurretBaseShininess = 0.6f;
inline constexpr float kTurretHeadShininess = 0.5f;
inline constexpr float kTurretBarrelShininess = 0.8f;
// The ring that marks the selected placement: its size on the wall, and its pulse.
inline constexpr float kSelectionRingScale = 0.95f;
inline constexpr float kSelectionPulse = 0.08f;  // share of its size it swells by
inline constexpr float kSelectionPulseHz = 1.6f;
inline constexpr glm::vec4 kSelectionBuildColor{0.45f, 1.0f, 0.55f, 1.0f};
inline constexpr glm::vec4 kSelectionUpgradeColor{1.0f, 0.8f, 0.3f, 1.0f};

// ---- Camera ----

inline constexpr float kCameraFieldOfView = 60.0f;
// Held upright, a phone keeps at least this much of the tower across its narrow screen (and
// shows more turns of the ramp above and below instead of a single wall section).
inline constexpr float kCameraMinFieldAcross = 70.0f;

// ---- Overlay ----

// The overlay wears the game's colours (common/palette.h), as the siege's does: wooden buttons
// with cream captions on dark boards. It is laid out for a 1920 x 1080 screen and scales with the
// screen from there; a unit never shows smaller than kMinUnitMillimetres on the glass, so the
// 84-unit buttons are at least 9.6 mm high in the hand (9.2 mm on the densest phone the rounding
// allows).
inline constexpr glm::vec2 kReferenceResolution{1920.0f, 1080.0f};
inline constexpr float kMatchWidthOrHeight = 0.5f;
inline constexpr float kMinUnitPoints = 0.38f;
inline constexpr float kMinUnitMillimetres = 0.115f;
inline constexpr glm::vec4 kTextColor = common::kTextColor;
inline constexpr glm::vec4 kButtonColor = common::kButtonColor;
inline constexpr glm::vec4 kBoardColor{0.10f, 0.08f, 0.09f, 0.92f};
// Prices sit on a light tag, where the panel's own red and dark grey read; dark grey too where
// the panel sets no colour (the sale's refund).
inline constexpr glm::vec4 kPriceTagColor{0.96f, 0.92f, 0.82f, 1.0f};
inline constexpr glm::vec4 kTagTextColor{0.196f, 0.196f, 0.196f, 1.0f};

// A panel button: its caption on the left, the price on a tag at the right end. The width holds
// the longest caption, "Max upgrade Reached", at the caption size.
inline constexpr glm::vec2 kPanelButtonSize{480.0f, 84.0f};
inline constexpr int kCaptionFontSize = 26;
inline constexpr float kButtonTextMargin = 16.0f;  // the caption's and the tag's from the ends
inline constexpr float kPriceTagWidth = 96.0f;
inline constexpr float kPriceTagInset = 14.0f;  // above and below the tag, inside the button
inline constexpr float kPanelGap = 14.0f;       // round and between the buttons
// The build panel's buttons are taller: under the caption and the price, what the kind does.
inline constexpr float kDetailedButtonHeight = 98.0f;
inline constexpr float kDetailedInset = 8.0f;     // from the top and the foot
inline constexpr float kDetailedTopRow = 40.0f;   // the caption's and the price's
inline constexpr float kDetailedFootRow = 34.0f;  // what the kind does
inline constexpr int kDetailFontSize = 22;
inline constexpr glm::vec4 kDetailTextColor{0.86f, 0.82f, 0.74f, 1.0f};
inline constexpr glm::vec2 kBuildPanelSize{kPanelButtonSize.x + 2.0f * kPanelGap,
                                           3.0f * kDetailedButtonHeight + 4.0f * kPanelGap};
inline constexpr glm::vec2 kUpgradePanelSize{kPanelButtonSize.x + 2.0f * kPanelGap,
                                             2.0f * kPanelButtonSize.y + 3.0f * kPanelGap};
// The panels' pivot lies left of their middle: they float beside the selection, not over it.
inline constexpr glm::vec2 kPanelPivot{-0.12f, 0.5f};

// The wave and credit counters along the top, Siege, pause and Quit along the bottom, inset
// from the safe area's corners; the panels float in what is left between those rows.
inline constexpr int kCounterFontSize = 36;
inline constexpr glm::vec2 kCounterSize{440.0f, 56.0f};
inline constexpr glm::vec2 kCornerInset{30.0f, 24.0f};
inline constexpr glm::vec2 kCornerButtonSize{200.0f, 84.0f};
inline constexpr int kCornerButtonFontSize = 32;
// A purchase (a turret built or upgraded) is felt as a tick, where vibration is on (seconds).
inline constexpr float kPurchasePulse = 0.02f;
// Behind the settings and the leave panel the clock crawls, as the siege's does behind its
// panels: never 0.
inline constexpr float kStoppedTimeScale = 0.0001f;
inline constexpr float kRowGap = 12.0f;
// Under each counter a line of the records: the best wave, this visit's tally. The panels may
// float over them (they step aside), the hints' card stands below them.
inline constexpr int kRecordFontSize = 22;
inline constexpr glm::vec2 kRecordLineSize{700.0f, 34.0f};
inline constexpr glm::vec4 kRecordColor{0.86f, 0.82f, 0.74f, 1.0f};
inline constexpr glm::vec4 kBestColor{1.0f, 0.82f, 0.3f, 1.0f};
inline constexpr float kTopRow = 24.0f + 56.0f + kRowGap;     // the counters and a gap
inline constexpr float kBottomRow = 24.0f + 84.0f + kRowGap;  // the buttons and a gap
// Settings and the game speed beside Siege and Quit (above them on a narrow screen).
inline constexpr glm::vec2 kSettingsButtonSize{200.0f, 84.0f};
inline constexpr glm::vec2 kSpeedButtonSize{110.0f, 84.0f};
// The pause button, square, in the middle of the bottom row.
inline constexpr glm::vec2 kPauseButtonSize{84.0f, 84.0f};

// The pause panel: the screen dimmed, and a board with the title over three panel buttons.
inline constexpr glm::vec4 kPauseDimColor{0.0f, 0.0f, 0.0f, 0.55f};
inline constexpr float kPauseTitleHeight = 64.0f;
inline constexpr glm::vec2 kPauseBoardSize{
    kPanelButtonSize.x + 2.0f * kPanelGap,
    kPauseTitleHeight + 3.0f * kPanelButtonSize.y + 5.0f * kPanelGap};

// The leave panel: over a dimmed picture, a board with this visit's tally, the best wave, every
// visit's totals and two buttons, inside the safe area of the smallest phone held on its side.
inline constexpr glm::vec4 kLeaveBackdropColor{0.04f, 0.03f, 0.05f, 0.7f};
inline constexpr glm::vec2 kLeaveBoardSize{540.0f, 484.0f};
inline constexpr float kLeaveRowHeight = 40.0f;
inline constexpr float kLeaveRowGap = 8.0f;
inline constexpr int kLeaveBestFontSize = 28;

// The first-time hints' card at the top of the room between the rows: two lines beside its close
// control, which is as tall as the corner buttons. A hint stays up this many game seconds, with a
// second between two.
inline constexpr common::HintCardLook kHintCard{.cardColor = kBoardColor,
                                                .textColor = kTextColor,
                                                .closeColor = kButtonColor,
                                                .fontSize = kCaptionFontSize,
                                                .height = 100.0f,
                                                .closeSize = kCornerButtonSize.y,
                                                .maxWidth = 900.0f,
                                                .margin = 16.0f,
                                                .padding = 8.0f};
inline constexpr float kHintSeconds = 12.0f;
inline constexpr float kHintGapSeconds = 1.0f;

// ---- Autoplay ----

// The bot thinks twice a second and keeps building on the lowest placements, where every zombie
// passes, until this many turrets stand; then it upgrades the weakest.
inline constexpr float kBotThinkSeconds = 0.5f;
inline constexpr int kBotTurretsBeforeUpgrades = 30;
inline constexpr float kBotDragSeconds = 0.4f;

}  // namespace hk::zombies::tuning
