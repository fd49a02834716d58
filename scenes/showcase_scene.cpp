/*
 * Fills an empty scene in one pass with a tower, its defenders, spiders, arrows and an optional
 * HUD, then leaves all motion to components. Climber, Circler and Shuttle move their own nodes in
 * Update, while Animators run through graphs that no game logic steers. A graph and its pose table
 * meet only through state names, so each state played needs the same string in both. Handles tie
 * nodes into trees such as tower, zone, person and body, which makes a figure's position relative
 * to its platform. Spider placement draws on the scene's random generator, and the rest of the
 * layout follows from loop indices and constants.
 */
#include "scenes/showcase_scene.h"

#include <cmath>
#include <string>

#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/physics/particle_emitter.h"
#include "platform/render/posing.h"
#include "platform/render/renderable.h"
#include "platform/ui/animator.h"
#include "platform/ui/camera.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"
#include "siege/art/siege_art.h"
#include "siege/art/siege_motions.h"
#include "siege/match/tower_side.h"

namespace hk {

namespace {

using siege::SideDirection;
using siege::SideLateral;

// ---- Little movers of the showcase ----

/// Climbs a face and starts again at the foot once over the top.
class Climber : public Component {
public:
    HK_COMPONENT(Climber)
    float speed = 1.5f;
    // Heights in the node's local space. BuildShowcaseScene starts climbers between -44 and 22,
    // inside this range, so none wraps on its first frame. At a speed of 1.2 the whole climb of
    // 69.5 units takes about 58 seconds.
    float bottom = -46.0f, top = 23.5f;
    void Update() override {
        Node& n = node();
        glm::vec3 p = n.localPosition();
        p.y += speed * DeltaTime();
        // The overshoot is dropped: a spider that reaches 23.6 restarts at exactly -46. Only the
        // upper end is tested, so the wrap relies on a positive speed.
        if (p.y > top) p.y = bottom;
        n.SetLocalPosition(p);
    }
};

/// Walks in a circle about a centre.
class Circler : public Component {
public:
    HK_COMPONENT(Circler)
    glm::vec3 center{0.0f};
    // The angle is in radians and speed in radians per second, with the sign giving the direction.
    // At the princess's 0.45 a full circle takes about 14 seconds.
    float radius = 2.0f, speed = 0.5f, angle = 0.0f;
    void Update() override {
        angle += speed * DeltaTime();
        const glm::vec3 p = center + glm::vec3(std::cos(angle), 0.0f, std::sin(angle)) * radius;
        // This is the derivative of the position on the circle with respect to the angle, so it
        // points along the walk when the angle grows. A negative speed flips it below, and the
        // walker still faces the way it moves.
        const glm::vec3 tangent(-std::sin(angle), 0.0f, std::cos(angle));
        node().SetPositionAndRotation(p, LookRotation(tangent * (speed > 0 ? 1.0f : -1.0f)));
    }
};

/// Flies from a point to another again and again (an arrow with its trail).
class Shuttle : public Component {
public:
    HK_COMPONENT(Shuttle)
    glm::vec3 from{0.0f}, to{0.0f};
    // t is the fraction of the flight done, from 0 at from to 1 at to. duration is the flight time
    // in seconds and is divided by, so it must not be zero.
    float duration = 0.5f, t = 0.0f;
    void Update() override {
        t += DeltaTime() / duration;
        if (t > 1.0f) {
            // Subtracting one instead of resetting to zero keeps the overshoot: 1.04 becomes 0.04,
            // so the rhythm of the flights does not depend on the frame rate.
            t -= 1.0f;
            // The arrow is about to jump back to its start. Without clearing, the trail would draw
            // a streak across the whole way back. A node without a Trail simply skips this.
            if (Trail* trail = node().GetComponent<Trail>()) trail->Clear();
        }
        // The heading comes from the whole path and not from the last step, so it stays constant
        // in flight and is right on the frame of the jump too. The two ends must differ for it to
        // have a direction.
        node().SetPositionAndRotation(glm::mix(from, to, t), LookRotation(to - from));
    }
};

// ---- Animator graphs ----

AnimationClip Clip(std::string name, float length, bool loop) {
    // The clip carries only a name, a length and whether it loops. The movement itself comes from
    // the pose table on the Renderable, looked up by state name.
    AnimationClip c;
    c.name = std::move(name);
    c.length = length;
    c.loop = loop;
    return c;
}

// speedParameter ties the state to a float parameter of the graph by name. Walk in SpiderGraph
// uses it, so that spiders sharing one graph can still step at their own pace.
AnimatorState State(std::string name, AnimationClip clip, std::string speedParameter = "") {
    AnimatorState s;
    s.name = std::move(name);
    s.clip = std::move(clip);
    s.speedParameter = std::move(speedParameter);
    return s;
}

// Sets an exit time and no parameter condition, so the change of state depends on the clip's
// progress alone and the graphs run unattended.
AnimatorTransition After(std::string from, std::string to, float exitTime = 1.0f) {
    AnimatorTransition t;
    t.from = std::move(from);
    t.to = std::move(to);
    t.hasExitTime = true;
    t.exitTime = exitTime;
    return t;
}

// Both variants hold the same three states and differ in name and starting state. No transition
// joins Walk to the attacks, so a spider stays in the group it starts in: walkers loop Walk,
// attackers alternate 1.2 seconds of Attack1 with 0.9 of Attack2.
AnimatorGraphRef SpiderGraph(bool attacking) {
    AnimatorGraph g;
    g.name = attacking ? "ShowcaseSpiderAttack" : "ShowcaseSpider";
    // Starts at 1; BuildShowcaseScene then sets it on each spider's Animator to that kind's speed.
    g.parameters.push_back(AnimatorParameter{"walkingSpeed", ParameterType::Float, 1.0f, 0, false});
    g.states.push_back(State("Walk", Clip("Walk", 0.7f, true), "walkingSpeed"));
    g.states.push_back(State("Attack1", Clip("Attack1", 1.2f, false)));
    g.states.push_back(State("Attack2", Clip("Attack2", 0.9f, false)));
    g.defaultState = attacking ? "Attack1" : "Walk";
    g.transitions.push_back(After("Attack1", "Attack2"));
    g.transitions.push_back(After("Attack2", "Attack1"));
    return MakeAnimatorGraph(std::move(g));
}

// Chains the given states into a ring, each with a clip of the given length in seconds. The clips
// do not loop by themselves; the transitions keep the cycle going.
AnimatorGraphRef Cycle(std::string name, std::vector<std::pair<std::string, float>> states) {
    AnimatorGraph g;
    g.name = std::move(name);
    for (const auto& [state, length] : states)
        g.states.push_back(State(state, Clip(state, length, false)));
    for (std::size_t i = 0; i < states.size(); ++i) {
        // The modulo leads the last state back to the first: with two states, 0 goes to 1 and 1
        // goes to 0. A single state such as Idle gets a transition to itself, which is what
        // repeats it.
        g.transitions.push_back(After(states[i].first, states[(i + 1) % states.size()].first));
    }
    return MakeAnimatorGraph(std::move(g));
}

// ---- Builders ----

Node& Make(Scene& scene, const std::string& name, NodeHandle parent = {}) {
    // Names need not be unique, as the many Bowman and Arrow nodes show. Code here keeps the
    // reference or handle and does not look nodes up by name.
    return *scene.CreateNode(name, parent);
}

/// An animator graph with the motion each of its states plays.
struct Posed {
    // The states of the graph and the keys of the pose table must be the same strings.
    AnimatorGraphRef graph;
    PoseTableRef pose;
};

// Builds two nodes: the outer one holds the place and the Animator, and its child Body holds the
// mesh and poses. The local position is relative to the zone, with +z pointing away from the
// tower.
void AddPerson(Scene& scene, NodeHandle zone, const std::string& name, const std::string& mesh,
               glm::vec3 local, const Posed& posed, float offset) {
    Node& n = Make(scene, name, zone);
    n.SetLocalPosition(local);
    auto* animator = n.AddComponent<Animator>(posed.graph);
    // The offset changes the playback speed and not the starting phase, so figures sharing a graph
    // drift out of step. The offsets passed run from 0 to 7, giving speeds from 1.0 to 2.4.
    animator->speed = 1.0f + offset * 0.2f;
    Node& body = Make(scene, "Body", n.handle());
    body.AddComponent<Renderable>(mesh)->pose = posed.pose;
}

// Anchors are fractions of the parent, with y upwards. Where both anchors agree on an axis, size
// is the plain extent; where they differ, it is added to the stretched span. GoldText spans its
// 190 wide panel with a size of -74, so it is 116 wide, and from its offset of 64 it ends 10 short
// of the right edge.
NodeHandle UiNode(Scene& scene, const std::string& name, NodeHandle parent, glm::vec2 anchorMin,
                  glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 position, glm::vec2 size) {
    Node& n = Make(scene, name, parent);
    auto* r = n.AddComponent<UiRect>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->pivot = pivot;
    r->anchoredPosition = position;
    r->sizeDelta = size;
    return n.handle();
}

// Returns the component so that a caller can set what the parameters leave out, such as
// raycastTarget or the fill of the oil button.
UiImage* Image(Node& n, const std::string& sprite, glm::vec4 color) {
    auto* i = n.AddComponent<UiImage>();
    i->sprite = sprite;
    i->color = color;
    return i;
}

UiText* Label(Node& n, const std::string& text, int size, glm::vec4 color, TextAlignment align) {
    auto* t = n.AddComponent<UiText>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->alignment = align;
    return t;
}

void BuildHud(Scene& scene, const ShowcaseOptions& o) {
    // The result is not kept; the call is made for its effect on the scene alone.
    scene.Get<Overlay>();
    // Multiplies every offset, size and font size in pixels, while anchors and pivots are
    // fractions and stay as they are. Font sizes are cut to whole numbers: 38 at a scale of 1.25
    // gives 47.
    const float k = o.dpiScale;
    Node& canvas = Make(scene, "Canvas");
    canvas.AddComponent<UiCanvas>();
    canvas.AddComponent<UiRect>()->Stretch();
    const NodeHandle root = canvas.handle();
    const glm::vec4 wood(0.36f, 0.24f, 0.16f, 0.92f), gold(1.0f, 0.84f, 0.25f, 1.0f), white(1.0f);

    // Warning frame first, so the counters sit on top of it.
    {
        Node& n =
            *UiNode(scene, "WarningBorder", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        // The frame covers the whole canvas, so it must not be a raycast target, or it could take
        // presses meant for the buttons.
        Image(n, "frame", glm::vec4(0.95f, 0.12f, 0.08f, 0.9f))->raycastTarget = false;
    }
    // Gold: a board at the top left with a coin.
    {
        Node& panel = *UiNode(scene, "GoldPanel", root, {0, 1}, {0, 1}, {0, 1}, {16 * k, -16 * k},
                              {190 * k, 64 * k});
        Image(panel, "panel", wood);
        Node& coin = *UiNode(scene, "Coin", panel.handle(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f},
                             {12 * k, 0}, {44 * k, 44 * k});
        Image(coin, "icon_coin", gold);
        Node& text = *UiNode(scene, "GoldText", panel.handle(), {0, 0}, {1, 1}, {0, 0.5f},
                             {64 * k, 0}, {-74 * k, 0});
        Label(text, o.goldText, static_cast<int>(38 * k), white, TextAlignment::MiddleLeft);
    }
    // The survival clock at the top middle, the best time below it.
    {
        Node& panel = *UiNode(scene, "TimePanel", root, {0.5f, 1}, {0.5f, 1}, {0.5f, 1},
                              {0, -16 * k}, {170 * k, 64 * k});
        Image(panel, "panel", wood);
        Node& icon = *UiNode(scene, "Clock", panel.handle(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f},
                             {12 * k, 0}, {38 * k, 38 * k});
        Image(icon, "icon_clock", glm::vec4(0.95f, 0.92f, 0.85f, 1.0f));
        Node& text = *UiNode(scene, "TimeText", panel.handle(), {0, 0}, {1, 1}, {0, 0.5f},
                             {58 * k, 0}, {-66 * k, 0});
        Label(text, "2:47", static_cast<int>(38 * k), white, TextAlignment::MiddleLeft);
        // Hangs from the screen and not from the clock panel. The panel ends 80 below the top
        // edge, 16 of margin plus 64 of height, so 84 leaves a gap of 4.
        Node& best = *UiNode(scene, "BestTimeText", root, {0.5f, 1}, {0.5f, 1}, {0.5f, 1},
                             {0, -84 * k}, {260 * k, 30 * k});
        Label(best, "Best 5:12", static_cast<int>(22 * k), glm::vec4(1.0f, 0.9f, 0.6f, 1.0f),
              TextAlignment::MiddleCenter);
    }
    // Fear: a bar under a skull at the top right, and the pause button.
    {
        // The offset of 96 leaves room for the pause button in the same corner: 16 of margin, 64
        // of button and 16 between the two. Resizing the button means moving this panel.
        Node& panel = *UiNode(scene, "FearPanel", root, {1, 1}, {1, 1}, {1, 1}, {-96 * k, -16 * k},
                              {250 * k, 64 * k});
        Image(panel, "panel", wood);
        Node& icon = *UiNode(scene, "Fear", panel.handle(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f},
                             {12 * k, 0}, {36 * k, 36 * k});
        Image(icon, "icon_skull", glm::vec4(0.96f, 0.93f, 0.86f, 1.0f));
        Node& bar = *UiNode(scene, "FearSlider", panel.handle(), {0, 0.5f}, {1, 0.5f}, {0, 0.5f},
                            {58 * k, 0}, {-72 * k, 24 * k});
        bar.AddComponent<UiSlider>()->value = 0.62f;
        Node& pause = *UiNode(scene, "PauseButton", root, {1, 1}, {1, 1}, {1, 1},
                              {-16 * k, -16 * k}, {64 * k, 64 * k});
        Image(pause, "button", glm::vec4(0.30f, 0.52f, 0.86f, 1.0f));
        pause.AddComponent<UiButton>();
        Node& glyph = *UiNode(scene, "Icon", pause.handle(), {0.5f, 0.5f}, {0.5f, 0.5f},
                              {0.5f, 0.5f}, {0, 0}, {30 * k, 30 * k});
        Image(glyph, "icon_pause", white);
    }
    // Boiling oil: a round button at the bottom right whose inner disc fills as it recharges.
    {
        Node& button = *UiNode(scene, "BoilingOilButton", root, {1, 0}, {1, 0}, {1, 0},
                               {-24 * k, 24 * k}, {132 * k, 132 * k});
        Image(button, "circle", glm::vec4(0.16f, 0.12f, 0.10f, 0.85f));
        // Matches the charge of 0.7 set below: the button is shown while it is still recharging.
        button.AddComponent<UiButton>()->interactable = false;
        // Stretched over the button but 14 smaller, so a dark rim of 7 shows all round the 118
        // wide disc.
        Node& fill = *UiNode(scene, "Charge", button.handle(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0},
                             {-14 * k, -14 * k});
        auto* f = Image(fill, "circle", glm::vec4(1.0f, 0.55f, 0.12f, 1.0f));
        f->fillMethod = FillMethod::Radial360;
        // With a radial fill this covers 0.7 of the circle, or 252 degrees.
        f->fillAmount = 0.7f;
        Node& icon = *UiNode(scene, "Icon", button.handle(), {0.5f, 0.5f}, {0.5f, 0.5f},
                             {0.5f, 0.5f}, {0, 8 * k}, {52 * k, 52 * k});
        Image(icon, "icon_drop", glm::vec4(0.22f, 0.14f, 0.08f, 1.0f));
        Node& caption = *UiNode(scene, "Caption", button.handle(), {0, 0}, {1, 0}, {0.5f, 0},
                                {0, 14 * k}, {0, 28 * k});
        Label(caption, "OIL", static_cast<int>(22 * k), white, TextAlignment::MiddleCenter);
    }
    // Upgrades: a wide button at the bottom left.
    {
        Node& button = *UiNode(scene, "UpgradesButton", root, {0, 0}, {0, 0}, {0, 0},
                               {24 * k, 24 * k}, {230 * k, 76 * k});
        Image(button, "button", glm::vec4(0.28f, 0.66f, 0.30f, 1.0f));
        button.AddComponent<UiButton>();
        Node& icon = *UiNode(scene, "Icon", button.handle(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f},
                             {14 * k, 0}, {40 * k, 40 * k});
        Image(icon, "icon_arrow_up", white);
        Node& caption = *UiNode(scene, "Caption", button.handle(), {0, 0}, {1, 1}, {0, 0.5f},
                                {62 * k, 0}, {-70 * k, 0});
        Label(caption, "UPGRADE", static_cast<int>(28 * k), white, TextAlignment::MiddleLeft);
    }
    // A crosshair over a marked spider.
    {
        // Anchored to the bottom left corner with a centred pivot, so the position is the mark's
        // centre in screen pixels. It comes from the screen size and is therefore not multiplied
        // by k: 1280 by 720 gives about (742, 238). The spot is fixed and does not follow a
        // spider.
        Node& mark =
            *UiNode(scene, "Crosshair", root, {0, 0}, {0, 0}, {0.5f, 0.5f},
                    {static_cast<float>(o.width) * 0.58f, static_cast<float>(o.height) * 0.33f},
                    {56 * k, 56 * k});
        Image(mark, "crosshair", glm::vec4(1.0f, 0.0f, 0.0f, 0.9f))->raycastTarget = false;
    }
}

}  // namespace

void BuildShowcaseScene(Scene& scene, const ShowcaseOptions& o) {
    scene.name = "showcase";
    // Comes ahead of the Renderables, which name siege models such as spider_boss and bowman.
    siege::UseSiegeArt();
    // The HUD places its crosshair from the same width and height, so the screen and the options
    // have to agree.
    scene.Get<Input>().SetScreen(Screen{o.width, o.height, o.dpiScale});

    // Camera on the siege orbit, looking down at the tower top.
    {
        Node& cam = Make(scene, "Main Camera");
        cam.tag = "MainCamera";
        // The height component is zero, so the 25 below is the horizontal distance from the
        // tower's axis. From 45 high and aimed at height 17, the camera looks down by about 48
        // degrees.
        const glm::vec3 bearing = glm::normalize(glm::vec3(0.42f, 0.0f, -0.91f));
        const glm::vec3 pos = bearing * 25.0f + glm::vec3(0.0f, 45.0f, 0.0f);
        cam.SetPositionAndRotation(pos, LookRotation(glm::vec3(0.0f, 17.0f, 0.0f) - pos));
        cam.AddComponent<Camera>()->fieldOfView = 60.0f;
    }
    Make(scene, "Ground").AddComponent<Renderable>("ground");
    Node& tower = Make(scene, "Tower");
    tower.AddComponent<Renderable>("tower");

    // Six platforms with their defenders.
    const siege::PeopleMotions& people = siege::UsePeopleMotions();
    const Posed bowman{Cycle("ShowcaseBowman", {{"NockArrow", 0.55f}, {"FireArrow", 0.3f}}),
                       MakePoseTable(Rig::Humanoid, {{"NockArrow", people.bowDraw},
                                                     {"FireArrow", people.bowRelease}})};
    const Posed spearman{Cycle("ShowcaseSpearman", {{"Ready", 0.9f}, {"Attack", 0.7f}}),
                         MakePoseTable(Rig::Humanoid, {{"Ready", people.spearReady},
                                                       {"Attack", people.spearThrust}})};
    const Posed idle{Cycle("ShowcaseIdle", {{"Idle", 2.0f}}),
                     MakePoseTable(Rig::Humanoid, {{"Idle", people.bowLowered}})};
    for (int s = 0; s < 6; ++s) {
        const glm::vec3 d = SideDirection(s);
        Node& zone = Make(scene, "UpgradeZone" + std::to_string(s), tower.handle());
        // The zone faces outwards, so in its children's coordinates +z leads away from the tower
        // and x runs along the side.
        zone.SetPositionAndRotation(d * 7.6f + glm::vec3(0, 24.5f, 0), LookRotation(d));
        zone.AddComponent<Renderable>("upgrade_zone");
        Node& indicator = Make(scene, "SideIndicator", zone.handle());
        indicator.SetLocalPosition(glm::vec3(0, 5.0f, 0));
        // Each side gets an indicator node, but only that of side 0 is shown.
        indicator.AddComponent<Renderable>("side_indicator")->visible = s == 0;
        // The sides get 1, 2, 3, 1, 2 and 3 bowmen, 12 in all.
        const int bowmen = 1 + s % 3;
        for (int b = 0; b < bowmen; ++b) {
            // Keeps each row centred on the platform: one stands at 0, two at -1 and 1, three at
            // -1.5, 0 and 1.5.
            const float x = bowmen == 1 ? 0.0f
                                        : (bowmen == 2 ? (b == 0 ? -1.0f : 1.0f)
                                                       : (static_cast<float>(b) - 1.0f) * 1.5f);
            // Side 3 has a single bowman, and he stands with the bow lowered, so the idle pose is
            // on show as well.
            AddPerson(scene, zone.handle(), "Bowman", "bowman", {x, 0, 0}, s == 3 ? idle : bowman,
                      static_cast<float>(b + s));
        }
        for (int k = 0; k < 2; ++k) {
            // The spearmen stand 1.35 further in than the bowmen, so the two rows do not overlap.
            AddPerson(scene, zone.handle(), "Spearman", "spearman",
                      {k == 0 ? -1.0f : 1.0f, 0, -1.35f}, spearman, static_cast<float>(k * 2 + s));
        }
    }
    // The princess walks her circle on the top.
    {
        Node& princess = Make(scene, "Princess", tower.handle());
        // Holds only until the first Update, when Circler puts her on her circle at (3.0, 27.5,
        // -0.6).
        princess.SetLocalPosition(glm::vec3(1.0f, 27.5f, 0.5f));
        AnimatorGraph g;
        g.name = "ShowcasePrincess";
        g.parameters.push_back(AnimatorParameter{"Panicked", ParameterType::Bool, 0.0f, 0, false});
        g.states.push_back(State("Walk", Clip("Walk", 1.0f, true)));
        princess.AddComponent<Animator>(MakeAnimatorGraph(std::move(g)));
        princess.AddComponent<Renderable>("princess")->pose =
            MakePoseTable(Rig::Humanoid, {{"Walk", people.stroll}});
        auto* c = princess.AddComponent<Circler>();
        c->center = glm::vec3(0.8f, 27.5f, -0.6f);
        c->radius = 2.2f;
        c->speed = 0.45f;
    }
    // Spiders of every kind up the faces.
    Node& spiders = Make(scene, "Spiders");
    const AnimatorGraphRef walk = SpiderGraph(false), attack = SpiderGraph(true);
    const siege::SpiderMotions& spider = siege::UseSpiderMotions();
    // One table covers the states of both graphs, so every spider can share it whether it walks or
    // attacks.
    const PoseTableRef crawl = MakePoseTable(
        Rig::Crawler,
        {{"Walk", spider.crawl}, {"Attack1", spider.strike}, {"Attack2", spider.bite}});
    Random& random = scene.random();
    for (int i = 0; i < o.spiders; ++i) {
        // Deals the spiders round the six sides in turn, so the sides never differ by more than
        // one spider.
        const int side = i % 6;
        const glm::vec3 d = SideDirection(side), l = SideLateral(side);
        std::string mesh = "spider_normal";
        float scale = 0.13f, speed = 1.0f;
        // The order of the tests decides where they overlap: 29 would be big but is a boss, and 17
        // would be fast but is big. The default 30 spiders come out as 3 bosses, 9 big, 3 fast and
        // 15 normal.
        if (i % 10 == 9) {
            mesh = "spider_boss", scale = 0.27f, speed = 0.5f;
        } else if (i % 3 == 2) {
            mesh = "spider_big", scale = 0.18f, speed = 0.75f;
        } else if (i % 7 == 3) {
            mesh = "spider_fast", scale = 0.12f, speed = 1.75f;
        }
        // Puts spiders 5 and 22 of the default 30 at the platforms' height, where they attack
        // instead of climbing.
        const bool atTop = i % 17 == 5;
        // Climbers draw their height first and their sideways offset second, while those at the
        // top draw nothing. Changing the order or number of draws shifts all later spiders for the
        // same seed.
        const float h = atTop ? 24.2f : random.Range(-44.0f, 22.0f);
        const float r = atTop ? 0.0f : random.Range(-2.6f, 2.6f);
        Node& n = Make(scene, "Spider" + std::to_string(i), spiders.handle());
        n.SetLocalPosition(d * (atTop ? 8.1f : 8.0f) + glm::vec3(0, h, 0) + l * r);
        // A spider at the top stands upright and faces the tower. A climber has its head up the
        // wall and its back, the model's +y, turned away from it.
        n.SetLocalRotation(atTop ? LookRotation(-d, glm::vec3(0, 1, 0))
                                 : LookRotation(glm::vec3(0, 1, 0), d));
        n.SetLocalScale(glm::vec3(scale));
        n.AddComponent<Renderable>(mesh)->pose = crawl;
        auto* animator = n.AddComponent<Animator>(atTop ? attack : walk);
        animator->SetFloat("walkingSpeed", speed);
        // The same factor drives the steps and the climb, so the legs suit the movement: a boss
        // climbs at 0.6 and a fast spider at 2.1. Those at the top get no Climber and stay where
        // they are.
        if (!atTop) n.AddComponent<Climber>()->speed = 1.2f * speed;
    }
    // Arrows in flight with their trails, one per face.
    for (int s = 0; s < 6; ++s) {
        const glm::vec3 d = SideDirection(s), l = SideLateral(s);
        Node& arrow = Make(scene, "Arrow");
        arrow.AddComponent<Renderable>("arrow");
        auto* trail = arrow.AddComponent<Trail>();
        trail->time = 0.35f;
        // Each side shows a different trail, from 0.05 wide and white on side 0 to 0.3 wide and
        // reddish on side 5.
        trail->startWidth = 0.05f * static_cast<float>(1 + s);
        trail->startColor = glm::vec4(1.0f, 1.0f - 0.15f * static_cast<float>(s),
                                      1.0f - 0.15f * static_cast<float>(s), 0.9f);
        // Keeps the colour and drops only the alpha, so the tail fades out without changing hue.
        trail->endColor = glm::vec4(glm::vec3(trail->startColor), 0.0f);
        auto* shuttle = arrow.AddComponent<Shuttle>();
        shuttle->from = d * 7.9f + glm::vec3(0, 25.8f, 0);
        shuttle->to = d * 8.4f + glm::vec3(0, 8.0f + static_cast<float>(s), 0) + l * 1.5f;
        shuttle->duration = 0.45f + 0.05f * static_cast<float>(s);
        // Starts the arrows at different points of their flight, from 0 to 0.75, so they do not
        // all leave together.
        shuttle->t = 0.15f * static_cast<float>(s);
    }
    // Crossbows on two corners of the ledge, one idle and one active.
    for (int c = 0; c < 2; ++c) {
        // Gives 60 and 240 degrees, two opposite corners of the ledge.
        const float a = glm::radians(60.0f * static_cast<float>(c * 3 + 1));
        const glm::vec3 corner(std::cos(a) * 8.9f, 24.5f, std::sin(a) * 8.9f);
        Node& mount = Make(scene, "Crossbow");
        mount.SetPositionAndRotation(corner + glm::vec3(0, 1.3f, 0),
                                     LookRotation(glm::vec3(corner.x, 0, corner.z)));
        mount.AddComponent<Renderable>("crossbow");
        Node& bow = Make(scene, "Bow", mount.handle());
        bow.SetLocalRotation(AngleAxis(25.0f, glm::vec3(1, 0, 0)));
        bow.AddComponent<Renderable>("crossbow_bow")->material.color =
            c == 0 ? glm::vec4(1.0f) : glm::vec4(0.25f, 0.25f, 0.25f, 1.0f);
    }
    // A splash of blood on one platform and a burst of it in the air.
    {
        const glm::vec3 d = SideDirection(1);
        Node& decal = Make(scene, "BloodDecal");
        // Lies 0.02 above the platform's height of 24.5, so that the two surfaces do not flicker
        // through each other.
        decal.SetPosition(d * 8.6f + glm::vec3(0.6f, 24.52f, 0));
        decal.AddComponent<Renderable>("blood")->castShadow = false;
        Node& burst = Make(scene, "BloodSplash");
        burst.SetPositionAndRotation(d * 8.5f + glm::vec3(0, 20.0f, 0),
                                     LookRotation(d + glm::vec3(0, 0.6f, 0)));
        auto* e = burst.AddComponent<ParticleEmitter>();
        e->looping = true;
        e->duration = 0.8f;
        // With no steady rate, particles come only from the burst of 40 at the start of each 0.8
        // second loop. The longest lived, at 0.9 seconds, briefly overlap the next burst.
        e->rateOverTime = 0.0f;
        e->bursts.push_back(ParticleBurst{0.0f, 40});
        e->startLifetime = FloatRange(0.5f, 0.9f);
        e->startSpeed = FloatRange(2.0f, 6.0f);
        e->startSize = FloatRange(0.15f, 0.35f);
        e->spreadAngle = 50.0f;
        e->gravityFactor = 1.0f;
        e->startColor = glm::vec4(0.75f, 0.04f, 0.05f, 1.0f);
        e->endColor = glm::vec4(0.45f, 0.02f, 0.03f, 0.0f);
    }
    if (o.hud) BuildHud(scene, o);
}

}  // namespace hk
