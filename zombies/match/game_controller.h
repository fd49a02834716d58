#pragma once
// The zombie-defence match: builds the spirals of trap and turret placements round the tower,
// sends zombies out of the tower's doors in waves that grow tougher, keeps the credits and makes
// the five purchases of the panels (three builds, an upgrade and a sale). Every frame it also
// reads the pointer and touches, selects placements and turrets by tapping, orbits and zooms the
// camera on a spiral that matches the placements', and drives the build and upgrade panels.
// There is no end of match: waves follow one another for as long as the scene runs. The match
// may be paused: the clock slows to a ten-thousandth, as the siege's does, and touches leave the
// camera and the selection alone until it runs again.

#include <glm/glm.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/prefab.h"
#include "platform/render/renderable.h"
#include "zombies/match/match_hud.h"
#include "zombies/match/wave_tuning.h"
#include "zombies/turrets/turret_kind.h"

namespace hk {
class Camera;
struct Touch;
}  // namespace hk

namespace hk::zombies {

/// A turret stands this far out from its placement (along the placement's backward direction).
inline constexpr float kTurretStandOff = 0.25f;

class TurretsController;
class ZombiesController;

class GameController : public Component {
public:
    HK_COMPONENT(GameController)
    GameController();

    // ---- Fields (in the order the game lists them) ----
    NodeHandle tower;  // child "Placements" takes the placements; children named "Door" spawn
    TemplateRef trapPlacementTemplate;
    TemplateRef turretPlacementTemplate;  // name holds "Turret", a shape for taps, one child
    TemplateRef machineGunTemplate;
    TemplateRef cannonTemplate;
    TemplateRef railgunTemplate;
    std::vector<TextureRef> upgradeTextures;  // emission map of each level; entry 0 unused
    TemplateRef zombieTemplate;
    Ref<ZombiesController> zombiesController;
    Ref<MatchHud> uiController;  // the overlay's UIController
    Ref<TurretsController> turretsController;
    bool spawnZombies = true;
    float zombieSpawnDelay = 1.0f;  // seconds between spawn bursts; shortens wave by wave
    NodeHandle zombies;             // parent of every zombie
    int waveNumber = 1;             // the scene's value is the first wave's number
    int startCredits = 0;
    WaveTuning waves;           // the scene's, from its tuning
    TurretPrices turretPrices;  // the scene's, from its tuning

private:
    bool dragging = false;
    glm::vec2 startDrag{0.0f};
    glm::vec2 endDrag{0.0f};
    glm::vec2 currentDrag{0.0f};  // degrees of the drag already applied: x turn, y whole turns
    float startTouchesDistance = 0.0f;
    float touchesDistance = 0.0f;
    float usedTouchesDistance = 0.0f;
    Ref<Camera> cam;
    float camAngle = 0.0f;  // degrees round the tower, 0 to 3600 (ten turns)
    NodeHandle placements;
    std::vector<NodeHandle> zombieSpawnPoints;
    float timeSinceLastZombie = 0.0f;  // negative during the pause after a wave
    int zombiesLeftInWave = 0;         // spawn bursts left in this wave
    float timeBeforeNextWave = 0.0f;
    NodeHandle selectedTurretPlacement;  // an empty placement, or none
    NodeHandle selectedTurret;           // a placement with a turret on it, or none
    int credits = 0;
    float camDistance = 26.0f;
    float zoom = 0.0f;  // -2 to 2; each unit puts the camera 3 further out
    bool paused = false;
    int creditsEarned = 0;  // paid for kills and waves since set-up (sales not counted)

public:
    // ---- Operations ----
    /// Builds the placements, finds the spawn points and starts the first wave.
    void Start() override;
    /// Waves, touch input and selection, camera, panels, labels.
    void Update() override;
    /// Builds a machine gun on the selected placement (for its cost: 50 credits).
    void SpawnMachineGun();
    /// Builds a cannon on the selected placement (75 credits).
    void SpawnCannon();
    /// Builds a railgun on the selected placement (100 credits).
    void SpawnRailgun();
    /// Raises the selected turret by one level, up to 6.
    void UpgradeTurret();
    /// Sells the selected turret for half of what it cost.
    void RemoveTurret();
    /// Selects what a tap on `placement` selects: an empty turret placement for a build, one
    /// with a turret for an upgrade or a sale; anything else (or none) clears the selection.
    void Select(NodeHandle placement);
    /// Pays credits (turrets pay 5 per kill, their controller's `creditsPerKill`).
    void AddCredits(int creditsToAdd);
    /// Asks the platform to close the application.
    void Quit();
    /// Stops the clock (time scale 0.0001, never 0) and the touch control; a drag under way is
    /// dropped. The screen may sleep.
    void PauseGame();
    /// Runs the clock at full speed, and keeps the screen awake.
    void UnpauseGame();
    /// Between PauseGame and UnpauseGame.
    bool isPaused() const { return paused; }

    /// The player's credits now.
    int currentCredits() const { return credits; }
    /// Credits paid for kills and waves since set-up; what sales give back is not earned.
    int earnedCredits() const { return creditsEarned; }
    /// The empty placement selected for a build, or none.
    NodeHandle placementSelected() const { return selectedTurretPlacement; }
    /// The placement whose turret is selected for an upgrade or a sale, or none.
    NodeHandle turretSelected() const { return selectedTurret; }

    void Describe(Fields& f) override;

private:
    void BuildPlacements();
    void SpawnWaves(float dt);
    void SpawnZombie(const Node& spawnPoint);
    void Build(const TemplateRef& turretTemplate, int cost);

    void HandleInput();
    void Tap(glm::vec2 pointer);
    void Orbit();
    void Pinch(const Touch& a, const Touch& b);
    void PlaceCamera(float dt);
    void UpdatePanels();
};

}  // namespace hk::zombies
