#pragma once
// Every designer-chosen value of the siege scene in one place: the scene and its templates read
// them from here; the rules (siege/) take them through the fields the scene sets.

#include <glm/glm.hpp>

#include "common/hud/hint_card_look.h"
#include "common/palette.h"
#include "siege/match/match_tuning.h"

namespace hk::siege::tuning {

// ---- Match and scene ----

// Spiders come one at a time, 2 s apart as a match starts and 0.1 s apart after 380 s of game;
// a burst of three fast ones comes at the start and whenever 20 more have come; on each side
// every 10th spider is a boss and every 3rd otherwise a big one. Normal spiders start up to 2
// off their face's middle line, big ones 1.4, fast ones 2.35 (bosses on it); the walk animation
// runs at each kind's pace, its stride fitting the kind's speed below.
inline constexpr SpiderSpawning kSpawning{
    .firstInterval = 2.0f,
    .minInterval = 0.1f,
    .intervalDecay = 0.005f,
    .burstEvery = 20,
    .burstSize = 3,
    .bossEvery = 10,
    .bigEvery = 3,
    .normalSpread = 2.0f,
    .bigSpread = 1.4f,
    .fastSpread = 2.35f,
    .normalWalkingSpeed = 1.0f,
    .bigWalkingSpeed = 0.75f,
    .bossWalkingSpeed = 0.5f,
    .fastWalkingSpeed = 1.75f,
};
// Gold: a spider pays its starting health (below), so a bowman costs about seven normal
// spiders and an upgrade for every side three or four.
inline constexpr PurchasePrices kPrices{.bowman = 20, .fireRateUpgrade = 10, .damageUpgrade = 10};

// The tower as its model is drawn: the shaft the spiders climb, the ledge the platforms stand on,
// the upper storey with its parapet, and the top floor where the princess walks.
inline constexpr float kShaftApothem = 8.0f;
inline constexpr float kShaftFoot = -52.0f;  // the plinth sinks into the mound
inline constexpr float kLedgeHeight = 24.5f;
inline constexpr float kLedgeApothem = 8.55f;
inline constexpr float kLedgeDepth = 0.9f;
inline constexpr float kCrownApothem = 6.0f;
inline constexpr float kTopFloorHeight = 27.5f;
inline constexpr float kParapetInnerApothem = 5.45f;
inline constexpr float kParapetTop = 29.15f;  // the merlons' tops
inline constexpr float kFaceFoot = -50.0f;    // where the spiders start up the face

inline constexpr float kGameOverVolume = 0.8f;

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
// A hit lights the spider for an instant.
inline constexpr glm::vec4 kHitFlashColor{1.0f, 0.95f, 0.8f, 0.9f};
inline constexpr float kHitFlashSeconds = 0.1f;
// The blood splash: a short spray of drops that ends and removes itself.
inline constexpr int kBloodSplashDrops = 24;
inline constexpr float kBloodSplashSeconds = 0.6f;
inline constexpr float kBloodSplashSpeed = 4.0f;

// ---- Princess ----

// She starts calm on the centre of the top floor; the rules set her speed from then on.
inline constexpr float kPrincessStartSpeed = 1.0f;
inline constexpr float kPrincessWalkCycleSeconds = 1.1f;
inline constexpr float kPrincessPanicCycleSeconds = 0.55f;
inline constexpr float kPrincessScreamVolume = 0.9f;

// ---- Defenders ----

// The bowman's body is drawn holding its own bow; arrows leave from a point out over the
// platform's rail, so that shots down the face clear the ledge's edge (8.55 out) below them.
inline constexpr glm::vec3 kBowLocalPosition{0.0f, 1.35f, 1.2f};
// Animations at "FiringSpeed" 1 (the rules run them at 2 and up): drawing and nocking, the
// release, and the idle stance a converted spearman starts in.
inline constexpr float kBowmanIdleSeconds = 2.4f;
inline constexpr float kBowmanNockSeconds = 0.7f;
inline constexpr float kBowmanFireSeconds = 0.3f;
// A killed bowman's blood: a heavier spray than a spider's, with his cry.
inline constexpr int kBowmanBloodDrops = 40;
inline constexpr float kBowmanBloodSeconds = 0.9f;
inline constexpr float kBowmanBloodSpeed = 3.0f;
inline constexpr float kBowmanCryVolume = 0.8f;
// The arrow: a light body without gravity (it flies where it was aimed, as the rules assume),
// with swept collision at 200 units a second; its shape is a small sphere at the head.
inline constexpr float kArrowMass = 0.05f;
inline constexpr float kArrowHeadRadius = 0.06f;
inline constexpr float kArrowHeadForward = 0.7f;
inline constexpr float kArrowTrailSeconds = 0.22f;
// The spearman's guard, and the thrust that lands part-way into the attack clip: at
// "AttackSpeed" 2 it lands 0.2 s after the attack starts, before a spider's blow (0.55 s).
inline constexpr float kSpearmanIdleSeconds = 2.6f;
inline constexpr float kSpearmanReadySeconds = 1.2f;
inline constexpr float kSpearmanAttackSeconds = 0.8f;
inline constexpr float kSpearmanThrustSeconds = 0.4f;
// The spear traps stop nothing: they carry no shape, so the defenders' arrows and bolts fly
// past them and only the spears' thrusts are seen.
// Crossbows: one under each platform, on the face's middle line, its bow turning in the plane of
// the face's outward direction and world up, so it shoots up and down the climbing line; its up
// runs along the face, and the launch point 0.75 along it puts the bolts on the middle line.
inline constexpr float kCrossbowHeight = 10.0f;
inline constexpr float kCrossbowDistance = 9.0f;  // out from the axis, 1 from the face
inline constexpr float kCrossbowLaunchRate = 0.5f;
// Nothing runs a crossbow's active time down, so any positive value keeps it on.
inline constexpr float kCrossbowActiveTime = 1.0f;
// Where everything an arrow or a bolt can hit ever stands: the tower, and the spiders from their
// spawn points 40 out from the axis at height -60 (a boss reaching 3 beyond) up to the princess.
// A projectile beyond it and flying on away from it leaves the physics world (FreeFlight).
inline constexpr float kPlayReach = 46.0f;  // from the axis along x and along z
inline constexpr float kPlayBottom = -66.0f;
inline constexpr float kPlayTop = 40.0f;

// The bolt: heavier and slower than an arrow, hurting a spider it hits by kBoltDamage.
inline constexpr float kBoltDamage = 2.0f;
inline constexpr float kBoltMass = 0.15f;
inline constexpr float kBoltHeadRadius = 0.09f;
inline constexpr float kBoltHeadForward = 0.4f;
inline constexpr float kBoltTrailSeconds = 0.3f;

// A tap on a defenders' platform selects its side: the platform as its model is drawn (5.1 along
// the face, 3.1 deep, pennants 2.6 up) with its bowmen and spearmen, in the zone's own frame.
inline constexpr glm::vec3 kPlatformTapCentre{0.0f, 1.3f, -0.4f};
inline constexpr glm::vec3 kPlatformTapSize{5.3f, 2.8f, 3.3f};

// ---- Purchases and oil ----

// The boiling oil: a sheet of hot drops tipped over the parapet from just below the platforms.
// The drops leave anywhere between the face's outward direction and along the face (never back
// into the wall) and fall like bodies: in its life a drop falls 30 to 60 units down the face, and
// the sheet spreads over about half a face's width, where the climbers are. A drop that touches a
// spider loses half its life and splashes on down. At 0.5 health per frame of contact, at 60
// frames a second, a normal spider held under the sheet lasts a tenth of a second, a boss most of
// a second.
inline constexpr float kOilPourSeconds = 1.5f;
inline constexpr float kOilDropsPerSecond = 240.0f;
inline constexpr int kOilMaxDrops = 1200;
inline constexpr float kOilDropMinSeconds = 2.5f;
inline constexpr float kOilDropMaxSeconds = 3.5f;
inline constexpr float kOilDropMinSpeed = 1.0f;
inline constexpr float kOilDropMaxSpeed = 3.5f;
inline constexpr float kOilSpreadDegrees = 90.0f;
inline constexpr float kOilDropMinSize = 0.35f;
inline constexpr float kOilDropMaxSize = 0.6f;
inline constexpr float kOilSplashLifeLoss = 0.5f;
inline constexpr float kOilSplashBounce = 0.1f;
inline constexpr glm::vec4 kOilHotColor{1.0f, 0.62f, 0.12f, 0.95f};
inline constexpr glm::vec4 kOilCoolColor{0.35f, 0.18f, 0.05f, 0.0f};
inline constexpr float kOilSizzleVolume = 0.7f;
// What the pour looks like beyond the drops that scald (which the rules count): a burst of
// bright splashes out and down the face and a cloud of steam, for looks only, and a shake of
// the picture as it lands.
inline constexpr int kOilSplashCount = 160;
inline constexpr float kOilSplashSeconds = 0.9f;
inline constexpr int kOilSteamCount = 40;
inline constexpr float kOilSteamSeconds = 1.6f;
inline constexpr float kPourShakeStrength = 0.35f;
inline constexpr float kPourShakeSeconds = 0.45f;

// What a player feels, where vibration is on: a tick for a purchase, a knock for a pour of oil
// and for a fallen defender, a long buzz at the game over (seconds).
inline constexpr float kPurchasePulse = 0.02f;
inline constexpr float kPourPulse = 0.04f;
inline constexpr float kDefenderLostPulse = 0.06f;
inline constexpr float kGameOverPulse = 0.3f;

// ---- Camera ----

// The camera starts on its orbit 25 out at height 47, facing side 4, and keeps the pitch it gets
// here for good.
inline constexpr glm::vec3 kCameraStart{0.0f, 47.0f, -25.0f};
// Looking 58 degrees down with a 62-degree field, the face in view shows from its parapet to its
// foot, where the spiders start climbing: from 47 up and 25 out the parapet's top is 43 degrees
// down and the foot 80, from 47 up and 18 out the foot 84. The framing (SiegeFraming) slides the
// picture so that the foot stays this many HUD units above the advert's strip and the bottom
// controls across from it, and the parapet under the counters, widening the field only where the
// screen leaves too little room between them.
inline constexpr float kCameraPitch = 58.0f;
inline constexpr float kCameraFieldOfView = 62.0f;
inline constexpr float kFramingMargin = 30.0f;
// Upright, at least this much across: the field grows taller, so the tower top shows too.
inline constexpr float kCameraMinFieldAcross = 36.0f;
inline constexpr float kCameraFar = 400.0f;

// ---- HUD ----

// Type and colours of the overlay, in units of its canvas (pixels of a 1920 x 1080 screen).
inline constexpr int kCounterFontSize = 54;
inline constexpr int kClockFontSize = 60;
inline constexpr int kCaptionFontSize = 28;
inline constexpr int kBodyFontSize = 36;
inline constexpr int kTitleFontSize = 110;
inline constexpr int kPanelTitleFontSize = 73;
inline constexpr int kButtonFontSize = 46;
inline constexpr int kCardNameFontSize = 44;
inline constexpr int kCardDetailFontSize = 30;
inline constexpr int kCardPriceFontSize = 40;
inline constexpr glm::vec4 kTextColor = common::kTextColor;
inline constexpr glm::vec4 kDimTextColor{0.86f, 0.82f, 0.74f, 1.0f};
inline constexpr glm::vec4 kGoldColor{1.0f, 0.82f, 0.3f, 1.0f};
inline constexpr glm::vec4 kShortColor{1.0f, 0.5f, 0.42f, 1.0f};  // a price the gold cannot pay
inline constexpr glm::vec4 kPanelColor{0.06f, 0.05f, 0.08f, 0.82f};
inline constexpr glm::vec4 kButtonColor = common::kButtonColor;
inline constexpr glm::vec4 kWarningColor{0.9f, 0.1f, 0.05f, 0.85f};
inline constexpr glm::vec4 kWarningPillColor{0.62f, 0.05f, 0.04f, 1.0f};
inline constexpr glm::vec4 kFearColor{1.0f, 0.55f, 0.68f, 1.0f};
inline constexpr glm::vec4 kOilColor{1.0f, 0.55f, 0.1f, 1.0f};
inline constexpr glm::vec4 kOilBackColor{0.15f, 0.1f, 0.08f, 0.9f};
inline constexpr glm::vec4 kCrosshairColor{1.0f, 0.0f, 0.0f, 1.0f};
// The HUD is laid out for a 1920 x 1080 screen and scales with the screen from there; a unit
// never shows under 0.085 mm, so the 110-unit buttons stay over 9 mm tall however dense the
// phone.
inline constexpr glm::vec2 kReferenceResolution{1920.0f, 1080.0f};
inline constexpr float kMatchWidthOrHeight = 0.5f;
inline constexpr float kMinUnitMillimetres = 0.085f;
inline constexpr glm::vec2 kButtonSize{380.0f, 110.0f};
inline constexpr glm::vec2 kPauseButtonSize{120.0f, 110.0f};

inline constexpr float kEdgeInset = 30.0f;    // between the safe area's edges and the controls
inline constexpr float kTopBand = 170.0f;     // the counters' band along the top
inline constexpr float kBottomRow = 200.0f;   // the bottom corners' buttons and a gap
inline constexpr float kPanelMargin = 50.0f;  // kept clear each side of wide texts
inline constexpr float kBodyMargin = 30.0f;   // and of the instructions' lines
inline constexpr float kPanelTitleHeight = 100.0f;
inline constexpr float kNarrowPanelTitleHeight = 190.0f;  // two lines
inline constexpr float kOilButtonSize = 150.0f;
inline constexpr float kNarrowClockShift = 60.0f;  // upright, the clock's step right
inline constexpr float kCrosshairSize = 64.0f;
// Edge arrows towards marked spiders and those above this height, out of sight.
inline constexpr float kEdgeArrowSize = 72.0f;
inline constexpr float kEdgeArrowTouch = 110.0f;  // what a tap on one reaches
inline constexpr int kEdgeArrowCount = 6;
inline constexpr float kNearTopHeight = 12.0f;
inline constexpr float kTouchMarkSize = 90.0f;
// The upgrade cards: a row of three on a wide screen, a column on an upright one.
inline constexpr float kWideCardHeight = 220.0f;
inline constexpr float kNarrowCardHeight = 170.0f;
inline constexpr float kCardGap = 30.0f;
// Upright, a card's name runs across it; under the name, what the next one does on the left and
// the price in a box of this width on the right, both this far in from the card's ends.
inline constexpr float kNarrowCardEdge = 30.0f;
inline constexpr float kNarrowCardPriceWidth = 230.0f;
// The buttons beside a selected side's platform: on a board standing right of the platform (or
// left, or above or below, where there is room in the play area between the counters and the
// bottom corners' buttons), what each buys and its price on top, what the next does under them.
inline constexpr glm::vec2 kQuickBuySize{460.0f, 110.0f};
inline constexpr float kQuickBuyGap = 16.0f;
inline constexpr float kQuickBuyEdge = 22.0f;  // the texts' inset from the buttons' ends
inline constexpr float kQuickBuyPriceWidth = 170.0f;
inline constexpr int kQuickBuyFontSize = 36;
inline constexpr int kQuickBuyDetailFontSize = 26;
inline constexpr glm::vec2 kQuickBuyPivot{-0.12f, 0.5f};
inline constexpr glm::vec4 kQuickBuyBoardColor{0.10f, 0.08f, 0.09f, 0.88f};
// The warning's notice under the counters: how long it stays up (real seconds) and fades.
inline constexpr glm::vec2 kWarningNoticeSize{760.0f, 124.0f};
inline constexpr float kWarningNoticeSeconds = 6.0f;
inline constexpr float kWarningNoticeFadeSeconds = 1.0f;
// The game-over panel's tally: a row a figure, beside the result on a wide screen and under it
// upright (where the result moves up to make room).
inline constexpr float kTallyWidth = 640.0f;
// Seven rows fit between the title and the buttons of a phone held on its side.
inline constexpr float kTallyRowHeight = 32.0f;
inline constexpr int kTallyFontSize = 27;
inline constexpr int kTallyKindsFontSize = 23;
inline constexpr float kNarrowResultY = 200.0f;
inline constexpr float kNarrowTallyY = -170.0f;
// The first-time hints' card, under the counters: two lines of text beside its close control,
// as tall as the buttons.
inline constexpr common::HintCardLook kHintCard{.cardColor = {0.06f, 0.05f, 0.08f, 0.86f},
                                                .textColor = kTextColor,
                                                .closeColor = kButtonColor,
                                                .fontSize = 34,
                                                .height = 120.0f,
                                                .closeSize = kButtonSize.y,
                                                .maxWidth = 1000.0f,
                                                .margin = 20.0f,
                                                .padding = 16.0f};
// A hint stays up this many game seconds of play, with a second between two; the oil's comes
// once a spider is this high up the face in view.
inline constexpr float kHintSeconds = 12.0f;
inline constexpr float kHintGapSeconds = 1.0f;
inline constexpr float kHintHalfwayUp = -15.0f;
// The menu's gates slide apart in real time, so they move behind a stopped clock.
inline constexpr float kGatesOpenSeconds = 1.1f;
inline constexpr float kGatesCloseSeconds = 0.8f;
// Real seconds the game-over panel's buttons wait before they take a tap: a tap meant for the
// match as the panel comes up must not throw the result away.
inline constexpr float kGameOverButtonsWait = 0.5f;
inline constexpr float kGateTravel = 3000.0f;  // pixels: off any screen
// The gates' iron rings meet halfway up the screen and reach at most 40 units either side of it
// on the screens the HUD is laid out for; the menu's buttons keep this far below that middle.
inline constexpr float kGateRingClearance = 60.0f;

}  // namespace hk::siege::tuning
