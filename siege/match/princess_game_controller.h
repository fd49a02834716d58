#pragma once
// The siege match controller: the match from the menu to the game over. It keeps the survival
// clock, the gold, the princess's fear and the three music layers; starts, restarts, pauses and
// quits the game; runs the end sequence with the best time; and every frame spawns the spiders
// and turns touches, drags, pinches and keys into camera moves and marked targets.
//
// Its node also carries the SpidersManager and the AdController (the banner shows while a match
// started from the menu is on) and has the music children "CalmMusic", "TenseMusic"
// and "FranticMusic", each with a sound source. The main camera keeps the pitch the scene gives
// it: the controller only turns it about the tower's axis and sets its distance and height.

#include <array>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/prefab.h"
#include "platform/core/routine.h"
#include "siege/match/game_state.h"
#include "siege/match/match_hud.h"
#include "siege/match/match_tuning.h"
#include "siege/match/match_tally.h"

namespace hk {
class AudioSource;
class Camera;
}  // namespace hk

namespace hk::ads {
class AdController;
}  // namespace hk::ads

namespace hk::siege {

class PrincessTower;
class SpidersManager;
class UpgradeZone;

/// The camera's orbit as the controls keep it: its height, and its distance from the tower's
/// axis, between these.
inline constexpr float kCameraLowest = 33.0f;
inline constexpr float kCameraHighest = 47.0f;
inline constexpr float kCameraNearest = 18.0f;
inline constexpr float kCameraFarthest = 25.0f;

/// The side whose face a camera with this yaw looks at (degrees, 0 along +z, 90 along +x): the
/// face turned most towards the camera.
int SideFacingYaw(float yawDegrees);

class PrincessGameController : public Component {
public:
    HK_COMPONENT(PrincessGameController)
    PrincessGameController();

    // ---- Fields (in the order the game lists them) ----
    TemplateRef spiderTemplate;
    TemplateRef fastSpiderTemplate;
    TemplateRef bigSpiderTemplate;
    TemplateRef bossSpiderTemplate;
    NodeHandle spidersContainer;  // six side containers, child index = side
    TemplateRef boilingOilTemplate;
    Ref<PrincessTower> towerScript;
    Ref<MatchHud> uiController;  // the HUD (PrincessUIController)
    SpiderSpawning spawning;     // the scene's, from its tuning
    PurchasePrices prices;       // the scene's, from its tuning

private:
    float timeSinceLastSpider = 0.0f;
    float timeSinceBoilingOil = 0.0f;  // the oil charge, 0 to 10
    bool dragging = false;
    glm::vec2 startDragPosition{0.0f};
    glm::vec2 endDragPosition{0.0f};
    Ref<Camera> cam;
    float timeBetweenSpiders = 0.0f;
    float startTouchesDistance = 0.0f;
    float usedTouchesDistance = 0.0f;
    float zoom = 0.0f;  // camera distance from the axis minus 25, -7 to 0
    std::array<int, 6> spidersPerSide{};
    int selectedUpgradeZoneSide = -1;
    int gold = 0;
    float fear = 0.0f;

public:
    std::array<std::vector<NodeHandle>, 6> targets;  // marked spiders per side, in marking order
    Ref<AudioSource> gameOverSound;
    GameState currentGameState = GameState::Playing;

private:
    float camHeightOffset = 0.0f;  // camera height minus 40, -7 to 7
    bool warningIsDisplayed = false;
    Ref<SpidersManager> spiderManager;
    float time = 0.0f;  // game seconds survived in this match
    bool paused = false;
    Ref<AudioSource> tenseAudioSource;
    Ref<AudioSource> franticAudioSource;
    Ref<AudioSource> calmAudioSource;

public:
    Ref<AudioSource> gameOverAudioSource;

private:
    float tenseToFrantic = 0.0f;  // cross-fade from tense (0) to frantic (1)
    NodeHandle boilingOil;
    Ref<ads::AdController> adController;
    MatchTally tally;  // this match's, for the game-over panel

public:
    // ---- Match flow ----
    /// Initial state: clock stopped behind the menu, calm music.
    void Start() override;
    /// Clock, spawn interval, oil charge, fear, music, spawner, camera and touch control, markers
    /// and the oil button.
    void Update() override;
    /// A new match from the menu: restart, open the gates, show the instructions.
    void StartGame();
    /// Puts every part of the match back to its start, the clock running.
    void Restart();
    /// Back to the menu with the clock stopped; the match stays as it is.
    void BackToMenu();
    /// Ends the application.
    void Quit();
    /// Stops the clock (time scale 0.0001, never 0).
    void PauseGame();
    /// Runs the clock at full speed.
    void UnpauseGame();

    // ---- Economy, fear, warning ----
    /// A spider died: adds the gold it was worth.
    void SpiderDied(int earnedGold);
    /// Raises fear, kept within 0 to 1.
    void AddFear(float fearToAdd);
    /// Shows the warning once per match and starts the cross-fade to the frantic music.
    void DisplayWarning();
    /// The princess panics.
    void PrincessPanics();

    // ---- Purchases and boiling oil ----
    /// For its price (20 gold): another bowman on every side that has two or fewer.
    void AddBowman();
    /// For its price (10 gold): every side's bowmen shoot faster.
    void UpgradeBowmenFireRate();
    /// For its price (10 gold): every side's arrows hurt more.
    void UpgradeBowmenDamage();
    /// Pours boiling oil down the face in view; the charge starts again from 0.
    void SpawnBoilingOil();
    /// Selects a side: its upgrade buttons show beside its platform (-1: none). A tap on a
    /// platform selects its side, a second one or a tap elsewhere on the play area closes them.
    void SelectUpgradeZoneSide(int side);
    /// The selected side, -1 for none.
    int selectedSide() const { return selectedUpgradeZoneSide; }

    // ---- End sequence ----
    /// The camera climbs over the tower, then after `delay` scaled seconds the match ends.
    Routine DelayedGameOver(int side, float delay);
    /// Ends the match: princess hidden, game-over panel, best time stored.
    void GameOver(int side);

    // ---- Spiders and camera ----
    /// The gold the player has now, for displays.
    int goldAmount() const { return gold; }
    /// Game seconds survived in this match, for displays.
    float survivalTime() const { return time; }
    /// What this match has done so far, for displays.
    const MatchTally& matchTally() const { return tally; }
    /// The clock is stopped (PauseGame): behind the menu or a panel.
    bool clockStopped() const { return paused; }

    /// Forgets a spider's mark (a spider that was never marked changes nothing).
    void RemoveSpiderFromTargets(NodeHandle spider, int side);
    /// Over `duration` scaled seconds the camera rises to height 45 and closes in to 18 units.
    Routine MoveCameraToTop(float duration);

    void Describe(Fields& f) override;

private:
    void SpawnSpiders(float dt);
    void CreateSpider(const TemplateRef& kind, float walkingSpeed, int side, float offset);
    void HandleInput(float dt);
    /// A press on the play area: marks the spider there, else notes the platform it is on.
    void PressOnThePlayArea(glm::vec2 screenPoint);
    /// A press ended without becoming a drag: the side it was on is selected (or none).
    void EndTap();
    /// True when the tap marked a spider that was not marked yet.
    bool MarkSpiderAt(glm::vec2 screenPoint);
    /// Marks the spider of that node for its side, once, if it is alive; true when it did.
    bool MarkSpider(NodeHandle spider);
    /// The live spider not yet marked nearest the screen point within a fingertip, in plain sight
    /// of the camera.
    NodeHandle SpiderNearOnScreen(glm::vec2 screenPoint) const;
    void TurnCamera(glm::vec2 dragStep);
    void UpdateUpgradeButtons();
    /// Charges `price` and applies `upgrade` to every side's zone; refused below the price.
    void Purchase(int price, void (*upgrade)(UpgradeZone&));
    /// True when some side's zone holds fewer than three bowmen.
    bool AnyZoneHasRoomForABowman() const;
    int SideFacingCamera() const;
    /// Floats the oil button beside the top of the face in view.
    void PlaceBoilingOilButton();
    /// Places the camera at distance zoomValue + 25 from the axis on its bearing, at the height
    /// camHeightOffset gives.
    void PlaceCamera(float zoomValue);
};

}  // namespace hk::siege
