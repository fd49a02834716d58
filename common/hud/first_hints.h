#pragma once
// First-time hints: a short sequence of one-line lessons a mode shows on a player's first
// matches, each at the moment it matters, one at a time, on a card at the top of the play area.
// A hint goes when the player closes it, does what it teaches or has had it in view for
// `showSeconds` of play, and is then remembered in the preferences store (1 under its key) so
// that it never comes again; a hint whose lesson the player found out before its moment never
// shows at all. A match that stops while a hint is up (a game over, the menu, leaving the mode)
// takes it down unremembered: it comes again at its moment next time.
//
// Nothing of the card stands in the way of play: the clock runs on, and the only thing that takes
// a touch is the card's own close control ("HintCloseButton"); a touch anywhere else on the card
// reaches the game beneath it.
//
// The mode decides the moments and what counts as learnt: each frame its HUD calls Due and
// Learnt for the hints whose moment holds or whose lesson was just done, then Step.
//
//     hints->Due(kMarkHint);      // a spider climbs the face in view
//     hints->Learnt(kMarkHint);   // the player marked one
//     hints->Step(DeltaTime(), playing);
//
// "Show hints again" (the settings) is ShowHintsAgain below.

#include <string>
#include <string_view>
#include <vector>

#include "common/hud/hint_card_look.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
class Fields;
class Preferences;
class Scene;
class UiRect;
class UiText;
}  // namespace hk

namespace hk::common {

/// Every hint's key starts with this, so that one setting can bring back every mode's hints.
inline constexpr char kHintKeyPrefix[] = "Hint.";

/// A hint: the key it is remembered under (kHintKeyPrefix first) and what it says.
struct Hint {
    std::string key;
    std::string text;
};

/// Whether the hint under `key` has been seen, as the store says: a missing key is not; a stored
/// value other than 0 (not seen) or 1 (seen) is reported once and read as not seen.
bool HintSeen(const Preferences* prefs, std::string_view key);

/// Brings every mode's hints back: each stored hint key goes back to 0 and the scene's hints
/// read the store again, so they show at their next moments. What the settings' "Show hints
/// again" does.
void ShowHintsAgain(Scene& scene);

class FirstHints final : public Component {
public:
    HK_COMPONENT(FirstHints)
    FirstHints();

    enum class State { New, Waiting, Shown, Seen };

    // ---- Set by the builder ----
    std::vector<Hint> hints;  // in the order they are taught
    HintCardLook look;
    Ref<UiRect> area;  // where the card stands, at its top middle
    Ref<UiRect> card;  // active while a hint shows
    Ref<UiText> text;
    float showSeconds = 12.0f;  // of play in view, then it goes (and is remembered)
    float gapSeconds = 1.0f;    // of play between one hint going and the next showing

    // ---- The mode's calls ----
    /// The moment of hint `index` holds: it shows once the ones shown or waiting have gone,
    /// unless it has been seen. Calling it again while it waits or shows changes nothing.
    void Due(int index);
    /// The player has just done what hint `index` teaches: it goes, or never comes, remembered.
    void Learnt(int index);
    /// The card's close control: the hint shown goes, remembered.
    void Dismiss();
    /// Play has stopped (a game over, the menu, leaving the mode): the hint shown goes without
    /// being remembered and nothing waits any more.
    void Interrupt();
    /// Counts the shown hint's time and brings the next one on. While `playing` is false (a
    /// panel is up, the clock is stopped) the card is put away and its time stands still.
    void Step(float dt, bool playing);
    /// Reads again from the store which hints have been seen (after ShowHintsAgain).
    void Reload();

    /// True while hint `index` may still come: not seen, not waiting, not shown (a mode need not
    /// look for its moment otherwise).
    bool Awaited(int index) const { return state(index) == State::New; }
    /// True once every hint has been seen: nothing is left to watch for.
    bool allSeen() const;
    /// For the mode's watcher, each frame: false while every hint has been seen (it need look at
    /// nothing); true otherwise, with `*afresh` set on the first such frame after a rest (Show
    /// hints again), when what the player did meanwhile must not count as a lesson.
    bool Watching(bool* afresh);
    /// The hint on the card now, or -1.
    int shownHint() const { return shown_; }
    State state(int index) const;
    int count() const { return static_cast<int>(hints.size()); }

    /// Reads the store; the card starts put away.
    void Start() override;
    void Describe(Fields& f) override;

private:
    bool Valid(int index) const { return index >= 0 && index < count(); }
    void Remember(int index);
    void Show(int index);
    void PutAway();
    void Fit();

    std::vector<State> states_;
    std::vector<int> waiting_;  // in the order their moments came
    int shown_ = -1;
    float shownFor_ = 0.0f;  // seconds of play the shown hint has been up
    float gap_ = 0.0f;       // seconds of play before the next may show
    bool resting_ = false;   // every hint seen when the watcher last asked
};

/// Builds the card, put away, under `area` (an element covering the play area), and its hints.
FirstHints* BuildFirstHints(Scene& scene, UiRect& area, const HintCardLook& look,
                            std::vector<Hint> hints);

}  // namespace hk::common
