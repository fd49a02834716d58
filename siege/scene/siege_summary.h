#pragma once
// The siege run's summary line: survival time, match state, spiders spawned by kind and by side,
// spiders killed, gold, fear and the best time, for the match in progress when the run ends.

#include <array>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/prefab.h"

namespace hk {
class Scene;
}  // namespace hk

namespace hk::siege {

class PrincessGameController;
class Spider;

/// Counts the spiders of the current match by kind, and those killed (by kind too). It learns of
/// each spider from the template it was copied from, and of each new match from the buttons that
/// start one.
class SiegeTally : public Component {
public:
    HK_COMPONENT(SiegeTally)

    enum Kind { kNormal, kFast, kBig, kBoss, kKindCount };

    Ref<PrincessGameController> controller;

    /// The same spider template, counting its copies (the kind is read from its name).
    TemplateRef Counting(TemplateRef spiderTemplate);
    /// Starts counting afresh whenever the overlay's Start or Play-again button starts a match.
    void WatchNewMatches();
    /// Forgets the last match's counts.
    void NewMatch();

    /// Counts the spiders that have died since the last frame.
    void Update() override;

    /// The one-line summary.
    std::string Summary() const;

    int spawned(Kind kind) const { return spawned_[kind]; }
    int killed() const { return killed_; }
    int killed(Kind kind) const { return killedByKind_[kind]; }
    int matches() const { return matches_; }

    void Describe(Fields& f) override;

private:
    struct Living {
        Ref<Spider> spider;
        Kind kind = kNormal;
    };
    std::array<int, kKindCount> spawned_{};
    int killed_ = 0;
    std::array<int, kKindCount> killedByKind_{};
    int matches_ = 0;
    std::vector<Living> living_;  // spawned this match, not yet seen dead
};

/// Adds the tally on a node "SiegeRun" and makes its summary the run's.
SiegeTally* InstallSiegeTally(Scene& scene, PrincessGameController& controller);

}  // namespace hk::siege
