#pragma once
// The defenders' platform on one side of the tower. It owns the side's bowmen and spearmen and
// the side's two upgrade levels, and every frame decides who fights whom there: which bowman each
// spider near the top attacks, which spider the bowmen shoot at (the first one marked on the
// side) and which spider each spearman strikes. A killed bowman is replaced by a spearman while
// one is left, and a marker bobs over the platform for two seconds.
//
// The tower copies the zone, sets `upgradeZoneSide`, `spidersContainer` and `gameController`, and
// calls AddBowman() once before the zone's own set-up call. Template layout: child 0 is the side
// indicator; the counts and levels start at 0.

#include <glm/glm.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/prefab.h"
#include "platform/core/routine.h"

namespace hk::siege {

class Bowman;
class PrincessGameController;
class Spearman;
class Spider;

class UpgradeZone final : public Component {
public:
    HK_COMPONENT(UpgradeZone)

    // ---- Fields (in the order the game lists them) ----
    TemplateRef bowmanTemplate;
    TemplateRef spearmanTemplate;
    int numberOfBowmen = 0;    // 0 to 3, the length of both bowmen lists
    int numberOfSpearmen = 0;  // 0 to 2, the length of both spearmen lists
    int fireRateUpgradeLevel = 0;
    int damageUpgradeLevel = 0;
    NodeHandle spidersContainer;                 // set by the tower
    int upgradeZoneSide = 0;                     // set by the tower
    Ref<PrincessGameController> gameController;  // set by the tower

private:
    int defendersLost_ = 0;
    std::vector<NodeHandle> bowmenTransform;  // index i of both lists is the same bowman
    std::vector<Ref<Bowman>> bowmenScripts;
    std::vector<NodeHandle> spearmenTransform;
    std::vector<Ref<Spearman>> spearmenScripts;
    NodeHandle spidersContainerOnThisSide;
    bool indicatorIsVisible = false;
    NodeHandle arrowIndicatorTransform;
    RoutineHandle indicatorCR;

public:
    // ---- Operations ----
    /// Hides the indicator, finds the side's spiders and creates the two spearmen.
    void Start() override;
    /// Bobs the indicator, sends spiders at the bowmen and hands out the bowmen's and spearmen's
    /// targets.
    void Update() override;
    /// Adds one bowman, retiring a spearman while one is left.
    void AddBowman();
    /// Turns spearman `spearmanIndex` into a bowman who walks to its place.
    void ConvertSpearmanToBowman(int spearmanIndex);
    /// Kills bowman `bowmanIndex` (an index not below the count is ignored): fear, the indicator,
    /// a spearman takes up the bow, and the princess panics when one defender is left.
    void KillBowman(int bowmanIndex);
    /// Defenders this zone has lost since its last Reset (for the game-over panel).
    int defendersLost() const { return defendersLost_; }
    /// Fire-rate level + 1, for the zone and every bowman on it.
    void UpgradeBowmenFireRate();
    /// Damage level + 1, for the zone and every bowman on it.
    void UpgradeBowmenDamage();
    /// Back to one bowman, two spearmen, levels 0, indicator hidden.
    void Reset();
    /// Shows the side indicator for `time` scaled seconds.
    Routine ShowIndicator(float time);

    void Describe(Fields& f) override;

private:
    void CreateSpearmen();
    NodeHandle CreateBowman(glm::vec3 position);
    void RetireSpearman(int spearmanIndex);
    void Place(int bowmanIndex, glm::vec3 position);
    void SetTargetPosition(int bowmanIndex, glm::vec3 position);
    void MatchSpiders(Node& sideContainer);
    void SendAtBowman(Spider& spider, glm::vec3 p, const glm::vec3* bowmen, int count);
    void AimBowmen();
    void AssignSpearman(NodeHandle childHandle, glm::vec3 p, int count);
};

}  // namespace hk::siege
