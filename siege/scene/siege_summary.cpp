/*
 * Keeps the score of a siege run and words it as one line. Wrapped templates report each copy as
 * it is built, the per-frame update moves dead spiders from the living list to the kill counts,
 * and a click on a start button clears those counts and adds a match. The line joins them with the
 * controller's own figures. Callbacks hold the tally by a handle they test before use, since they
 * can outlive it.
 */
#include "siege/scene/siege_summary.h"

#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/core/text_format.h"
#include "platform/host/scene_run.h"
#include "platform/services/preferences.h"
#include "platform/ui/overlay.h"
#include "siege/match/princess_game_controller.h"
#include "siege/spiders/spider.h"

namespace hk::siege {

namespace {

// The first word found decides, and a name with none of them, such as "Spider", counts as normal.
// The search is case-sensitive.
SiegeTally::Kind KindOfName(const std::string& name) {
    if (name.find("Fast") != std::string::npos) return SiegeTally::kFast;
    if (name.find("Big") != std::string::npos) return SiegeTally::kBig;
    if (name.find("Boss") != std::string::npos) return SiegeTally::kBoss;
    return SiegeTally::kNormal;
}

/// Two decimals of a value that is never negative here: "37.27".
std::string Fixed2(float value) {
    // Works in whole hundredths so that rounding carries into the units: 5.04 gives 504, then 5
    // and 4, and the ".0" keeps the missing zero. A negative value would break the remainder.
    const int cents = RoundHalfEven(value * 100.0f);
    const int fraction = cents % 100;
    return FormatInt(cents / 100) + (fraction < 10 ? ".0" : ".") + FormatInt(fraction);
}

/// Seconds, then the clock: "37.27 s (0:37)".
std::string Seconds(float seconds) {
    return Fixed2(seconds) + " s (" + ClockText(seconds) + ")";
}

}  // namespace

// ---- Counting ----

TemplateRef SiegeTally::Counting(TemplateRef spiderTemplate) {
    // The kind is settled once, here, and the wrapper keeps the name. The template must not be
    // null.
    const Kind kind = KindOfName(spiderTemplate->name);
    Ref<SiegeTally> self(this);
    return MakeTemplate(spiderTemplate->name, [spiderTemplate, kind, self](Node& root) {
        // The wrapped build goes first, because the Spider component looked up below exists only
        // after it. If the tally is gone, the copy is still built in full and just goes uncounted.
        if (spiderTemplate->build) spiderTemplate->build(root);
        if (SiegeTally* tally = self.get()) {
            ++tally->spawned_[kind];
            if (Spider* spider = root.GetComponent<Spider>())
                tally->living_.push_back({Ref<Spider>(spider), kind});
        }
    });
}

void SiegeTally::WatchNewMatches() {
    Ref<SiegeTally> self(this);
    // Only buttons that exist at this moment are hooked, so the overlay must be built before this
    // call.
    scene().ForEachNode([self](Node& n) {
        if (n.name != "StartButton" && n.name != "RestartButton") return;
        if (UiButton* button = n.GetComponent<UiButton>()) {
            // After the controller's own click call: the restart has cleared the old spiders.
            button->AddOnClick([self] {
                if (SiegeTally* tally = self.get()) tally->NewMatch();
            });
        }
    });
}

// Emptying the living list keeps spiders swept away by a restart from counting as kills. The match
// count alone carries on.
void SiegeTally::NewMatch() {
    spawned_ = {};
    killed_ = 0;
    killedByKind_ = {};
    living_.clear();
    ++matches_;
}

void SiegeTally::Update() {
    // A spider is alive from its set-up call until its death; the restart clears the rest.
    std::erase_if(living_, [this](const Living& entry) {
        Spider* spider = entry.spider.get();
        // Removed before it was ever seen dead: dropped without counting as a kill.
        if (!spider) return true;
        // Before its set-up call a spider's isAlive says nothing yet, so it is kept. Dropping the
        // entry together with the count makes each death count once.
        if (spider->started() && !spider->isAlive) {
            ++killed_;
            ++killedByKind_[entry.kind];
            return true;
        }
        return false;
    });
}

// ---- Summary ----

std::string SiegeTally::Summary() const {
    PrincessGameController* game = controller.get();
    if (!game) return "siege: no match controller";
    // The controller's working state is private; its field listing is the way to read it.
    nlohmann::json state = nlohmann::json::object();
    // The keys read below must match the names the controller gives its fields: an absent key
    // reads as null, and asking null for a number throws.
    Fields fields(state);
    game->Describe(fields);

    int total = 0;
    std::string bySide;
    for (const auto& count : state["spidersPerSide"]) {
        total += count.get<int>();
        if (!bySide.empty()) bySide += '/';
        bySide += FormatInt(count.get<int>());
    }
    // Every state other than Over reads as "Playing", including one before the first start.
    const char* stateName = game->currentGameState == GameState::Over ? "Over" : "Playing";
    std::string best = "none";
    // Without the key the text stays "none", so a missing record is not shown as a time of zero.
    if (const Preferences* prefs = scene().preferences(); prefs && prefs->HasKey("BestTime")) {
        best = Seconds(prefs->GetFloat("BestTime"));
    }
    return std::string("siege: survived ") + Seconds(state["time"].get<float>()) + ", state " +
           stateName + ", spawned " + FormatInt(total) + " (normal " +
           FormatInt(spawned_[kNormal]) + ", fast " + FormatInt(spawned_[kFast]) + ", big " +
           FormatInt(spawned_[kBig]) + ", boss " + FormatInt(spawned_[kBoss]) + "; sides " +
           bySide + "), killed " + FormatInt(killed_) + ", gold " +
           FormatInt(state["gold"].get<int>()) + ", fear " + Fixed2(state["fear"].get<float>()) +
           ", best " + best + ", matches " + FormatInt(matches_);
}

void SiegeTally::Describe(Fields& f) {
    f("controller", controller);
    f("spawned", spawned_);
    f("killed", killed_);
    f("matches", matches_);
    std::vector<Ref<Spider>> living;
    for (const Living& entry : living_) living.push_back(entry.spider);
    f("living", living);
    f("killedByKind", killedByKind_);
}

// Installing only sets up the tally and its line. Counting and WatchNewMatches must be called as
// well, or the kinds, kills and matches stay at zero.
SiegeTally* InstallSiegeTally(Scene& scene, PrincessGameController& controller) {
    NodeHandle node = scene.CreateNode("SiegeRun");
    SiegeTally* tally = node->AddComponent<SiegeTally>();
    tally->controller = &controller;
    Ref<SiegeTally> ref(tally);
    scene.Get<SceneRun>().summary = [ref] {
        const SiegeTally* t = ref.get();
        return t ? t->Summary() : std::string("siege: the run's tally is gone");
    };
    return tally;
}

}  // namespace hk::siege
