#pragma once
// What the zombie defence keeps of a player's games. The defence never ends, so its records are
// the best wave reached and a tally (zombies killed, credits earned, turrets built), kept in the
// preferences store both for this visit and added up over every visit:
//   "ZombieBestWave"       the highest wave reached; never lowered;
//   "ZombieKills", "ZombieCreditsEarned", "ZombieTurretsBuilt"   the totals of every visit.
// They are stored as each wave is reached, when the leave panel opens and when the scene ends
// (leaving for the siege, closing the game). A stored value that is not a whole number in its
// range is reported in one line and read as none (the best) or 0 (a total), and the next store
// puts a good value over it.
//
// On screen it keeps the best wave under the wave counter and this visit's tally under the
// credits. The Siege button opens the leave panel over the stopped clock: this visit's tally, the
// best wave ("New best wave!" when this visit set it) and the totals, with "Keep defending" and
// "To the siege".

#include <array>
#include <functional>
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
class UiRect;
class UiText;
}  // namespace hk

namespace hk::zombies {

class GameController;

/// The keys in the preferences store.
inline constexpr char kBestWaveKey[] = "ZombieBestWave";
inline constexpr char kKillsKey[] = "ZombieKills";
inline constexpr char kCreditsEarnedKey[] = "ZombieCreditsEarned";
inline constexpr char kTurretsBuiltKey[] = "ZombieTurretsBuilt";
/// The largest wave and total kept: beyond this a float no longer counts in ones.
inline constexpr int kMostCounted = 16777216;

/// A tally of the defence.
struct ZombieTallyCounts {
    int kills = 0;
    int creditsEarned = 0;
    int turretsBuilt = 0;
    bool operator==(const ZombieTallyCounts&) const = default;
};

class ZombieRecords final : public Component {
public:
    HK_COMPONENT(ZombieRecords)
    ZombieRecords();

    // ---- Set by the overlay ----
    Ref<GameController> match;
    Ref<UiText> bestWaveText;  // under the wave counter
    Ref<UiText> tallyText;     // under the credits
    Ref<UiRect> leavePanel;
    Ref<UiText> leaveTitle;
    std::array<Ref<UiText>, 4> leaveValues;  // this visit: wave, kills, credits, turrets
    Ref<UiText> leaveBest;
    Ref<UiText> leaveTotals;
    std::function<void()> leave;         // opens the siege
    float longTallyFromWidth = 1000.0f;  // canvas units: narrower canvases get the short tally
    glm::vec4 bestColor{1.0f, 0.82f, 0.3f, 1.0f};     // "New best wave!"
    glm::vec4 tallyColor{0.86f, 0.82f, 0.74f, 1.0f};  // the best wave not beaten

    // ---- Operations (bound by name for the buttons) ----
    /// The leave panel: the match pauses and the records are stored.
    void ShowLeavePanel();
    /// Back to the defence, the match running again.
    void HideLeavePanel();
    /// Stores the records and goes to the siege.
    void Leave();
    /// Stores the best wave (if this visit beat it) and the totals, as they stand now.
    void Store();

    /// The best wave: the stored one or this visit's, whichever is higher; 0 for none.
    int bestWave() const;
    /// This visit's tally, and every visit's with it.
    ZombieTallyCounts visit() const;
    ZombieTallyCounts totals() const;

    /// Reads the stored records.
    void Start() override;
    /// Keeps the labels and, as each wave is reached, the store.
    void Update() override;
    /// The scene ends (the siege opens, the game closes): the records are stored.
    void OnQuit() override;
    void Describe(Fields& f) override;

private:
    void Refresh();

    // What the texts say now.
    struct Shown {
        int best = -1;
        int wave = -1;
        ZombieTallyCounts visit;
        bool wide = false;
        bool leaving = false;
        bool operator==(const Shown&) const = default;
    };
    Shown shown_;
    int bestBefore_ = 0;  // the stored best as this visit began
    ZombieTallyCounts totalsBefore_;
    int lastWave_ = 0;
};

}  // namespace hk::zombies
