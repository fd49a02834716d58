/*
 * Builds a small scene that runs by itself and also answers input: a director makes orbiters that
 * circle it and sparks that shrink and vanish. BuildDemoScene lays out the overlay, hands the
 * director its templates and ties the button and the run's summary to it. Sparks come from a timed
 * routine, from taps and from the button, all through SpawnSpark. The director passes its speed
 * factor down to the orbiters on each update, while a spark reports its end back, which keeps the
 * label's count right. Placement draws on the scene's random generator, so the order of the draws
 * shapes the result.
 */
#include "scenes/demo_scene.h"

#include <cmath>
#include <vector>

#include "platform/core/fields.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/text_format.h"
#include "platform/host/host.h"
#include "platform/host/scene_run.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"
#include "scenes/scene_registry.h"

namespace hk {

// ---- Orbiter ----

void DemoOrbiter::Place() {
    // The phase counts in whole cycles, hence the 2 pi: at 0.25 the sine is 1 and the orbiter sits
    // a full bobAmplitude above its height.
    const float bob = bobAmplitude * std::sin(bobPhase_ * 2.0f * glm::pi<float>());
    const glm::vec3 out = HorizontalDirection(angle);
    node().SetLocalPosition(out * radius + glm::vec3(0.0f, height + bob, 0.0f));
    // Travelling with growing angle means moving along up x out (counter-clockwise seen from +y
    // in this left-handed frame).
    const glm::vec3 along = glm::cross(kWorldUp, out) * (degreesPerSecond >= 0.0f ? 1.0f : -1.0f);
    node().SetLocalRotation(LookRotation(along));
}

void DemoOrbiter::Update() {
    const float dt = DeltaTime();
    // Wrapped so the angle stays small and precise on a long run: 350 degrees at 90 a second,
    // factor 2 and a 0.1 s frame gives 368, kept as 8. The factor speeds up the orbit only, not
    // the bob.
    angle = Repeat(angle + degreesPerSecond * speedFactor * dt, 360.0f);
    bobPhase_ = Repeat(bobPhase_ + bobPerSecond * dt, 1.0f);
    Place();
}

void DemoOrbiter::Describe(Fields& f) {
    f("radius", radius);
    f("height", height);
    f("degreesPerSecond", degreesPerSecond);
    f("bobAmplitude", bobAmplitude);
    f("bobPerSecond", bobPerSecond);
    f("angle", angle);
    f("speedFactor", speedFactor);
    f("bobPhase", bobPhase_);
}

// ---- Spark ----

void DemoSpark::Update() {
    age_ += DeltaTime();
    // The share of life left; a lifetime of zero counts as spent instead of dividing by it. With a
    // lifetime of 2 and an age of 0.5 this is 0.75, for a scale of 0.8. The scale stops at 0.2,
    // and removal is left to the Destroy that SpawnSpark schedules.
    const float left = lifetime > 0.0f ? Clamp01(1.0f - age_ / lifetime) : 0.0f;
    node().SetLocalScale(glm::vec3(0.2f + 0.8f * left));
}

void DemoSpark::OnDestroy() {
    // The cast gives null when there is no director or the handle leads to another type, and the
    // spark then goes unreported.
    if (auto* d = dynamic_cast<DemoDirector*>(director.get())) d->SparkGone();
}

void DemoSpark::Describe(Fields& f) {
    f("lifetime", lifetime);
    f("director", director);
    f("age", age_);
}

// ---- Director ----

void DemoDirector::Start() {
    Random& random = scene().random();
    for (int i = 0; i < orbiterCount; ++i) {
        // Parented to this node because Update looks for the orbiters among its children.
        NodeHandle n = scene().Instantiate(orbiterTemplate, nodeHandle());
        auto* o = n->GetComponent<DemoOrbiter>();
        o->radius = random.Range(2.0f, 6.0f);
        o->height = random.Range(0.5f, 3.0f);
        o->angle = random.Range(0.0f, 360.0f);
        // One draw per statement: the operands of one expression are unsequenced, and the
        // desktop's and the browser's compilers would draw them in different orders.
        const float speed = random.Range(20.0f, 90.0f);
        o->degreesPerSecond = speed * (random.Range(0, 2) == 0 ? 1.0f : -1.0f);
        n->name = "Orbiter" + std::to_string(i);
    }
    sparkLabel_ = scene().Find("SparkLabel");
    // The name must match the one BuildDemoScene gives to AddOnClick.
    Bind("SpawnSpark", [this] {
        ++buttonPresses_;
        SpawnSpark();
    });
    StartRoutine(SparkEvery());
}

Routine DemoDirector::SparkEvery() {
    for (;;) {
        // Waits before spawning, so the first spark comes one interval after the start. The
        // interval is read again on each pass, so a change takes hold from the next wait.
        co_await WaitSeconds{sparkInterval};
        SpawnSpark();
    }
}

void DemoDirector::SpawnSpark() {
    Random& random = scene().random();
    const float rise = random.Range(0.0f, 3.0f);
    const float reach = random.Range(1.0f, 6.0f);
    const float bearing = random.Range(0.0f, 360.0f);
    const glm::vec3 at = HorizontalDirection(bearing) * reach + glm::vec3(0.0f, rise, 0.0f);
    NodeHandle n = scene().Instantiate(sparkTemplate, at, kIdentity);
    n->name = "Spark" + std::to_string(sparksSpawned_);
    auto* s = n->GetComponent<DemoSpark>();
    s->lifetime = sparkLifetime;
    s->director = handle();
    // The same lifetime drives the shrinking and this delayed removal, so a spark goes at about
    // its smallest; change both together.
    scene().Destroy(n, sparkLifetime);
    ++sparksSpawned_;
}

void DemoDirector::Update() {
    Input& input = scene().Get<Input>();
    const float dt = DeltaTime();
    // Raising the rate to the frame's length makes the change independent of frame rate: at a rate
    // of 2, two frames of 0.5 s multiply by about 1.414 each, which is 2 over the second.
    const float step = std::pow(speedChangePerSecond, dt);
    if (input.GetKey(Key::KeypadPlus)) speedFactor_ = Clamp(speedFactor_ * step, 0.25f, 4.0f);
    if (input.GetKey(Key::KeypadMinus)) speedFactor_ = Clamp(speedFactor_ / step, 0.25f, 4.0f);
    // Taps on the overlay belong to its buttons.
    if (input.GetMouseButtonDown(0) && !scene().Get<Overlay>().IsPointerOverOverlay()) {
        ++taps_;
        SpawnSpark();
    }
    for (int i = 0; i < node().childCount(); ++i) {
        if (Node* c = node().child(i).get()) {
            if (auto* o = c->GetComponent<DemoOrbiter>()) o->speedFactor = speedFactor_;
        }
    }
    if (Node* label = sparkLabel_.get()) {
        if (auto* text = label->GetComponent<UiText>()) {
            // Sparks still alive: 12 made and 9 gone shows 3.
            text->text = "Sparks: " + FormatInt(sparksSpawned_ - sparksGone_);
        }
    }
}

void DemoDirector::Describe(Fields& f) {
    f("orbiterCount", orbiterCount);
    f("sparkInterval", sparkInterval);
    f("sparkLifetime", sparkLifetime);
    f("speedChangePerSecond", speedChangePerSecond);
    f("orbiterTemplate", orbiterTemplate);
    f("sparkTemplate", sparkTemplate);
    f("sparksSpawned", sparksSpawned_);
    f("sparksGone", sparksGone_);
    f("taps", taps_);
    f("buttonPresses", buttonPresses_);
    f("speedFactor", speedFactor_);
    f("sparkLabel", sparkLabel_);
}

// Taps and presses each make one spark, so the rest came from the routine: 10 made with 3 taps and
// 2 presses leaves 5.
std::string DemoDirector::Summary() const {
    const Clock& c = scene().clock();
    return "demo: " + std::to_string(c.frameCount) + " frames, " + FixedText(c.time, 2) +
           " s game time, " + std::to_string(scene().nodeCount()) + " nodes, " +
           std::to_string(sparksSpawned_) + " sparks made, " + std::to_string(sparksGone_) +
           " gone, " + std::to_string(taps_) + " taps, " + std::to_string(buttonPresses_) +
           " button presses, orbit speed x" + FixedText(speedFactor_, 2);
}

// ---- Scene ----

void BuildDemoScene(Scene& scene) {
    TemplateRef orbiter =
        MakeTemplate("Orbiter", [](Node& root) { root.AddComponent<DemoOrbiter>(); });
    TemplateRef spark = MakeTemplate("Spark", [](Node& root) { root.AddComponent<DemoSpark>(); });

    NodeHandle overlay = scene.CreateNode("DemoOverlay");
    overlay->AddComponent<UiCanvas>();

    NodeHandle button = scene.CreateNode("SpawnButton", overlay);
    auto* rect = button->AddComponent<UiRect>();
    // Anchors and pivot share the lower right corner, so the offset insets the button 40 from both
    // edges and sizeDelta is its full size.
    rect->anchorMin = rect->anchorMax = rect->pivot = glm::vec2(1.0f, 0.0f);
    rect->anchoredPosition = glm::vec2(-40.0f, 40.0f);
    rect->sizeDelta = glm::vec2(240.0f, 120.0f);
    button->AddComponent<UiImage>()->color = glm::vec4(0.85f, 0.55f, 0.2f, 1.0f);
    auto* click = button->AddComponent<UiButton>();

    NodeHandle label = scene.CreateNode("SparkLabel", overlay);
    auto* labelRect = label->AddComponent<UiRect>();
    labelRect->anchorMin = labelRect->anchorMax = labelRect->pivot = glm::vec2(0.0f, 1.0f);
    labelRect->anchoredPosition = glm::vec2(40.0f, -40.0f);
    labelRect->sizeDelta = glm::vec2(400.0f, 60.0f);
    label->AddComponent<UiText>()->alignment = TextAlignment::UpperLeft;

    NodeHandle demo = scene.CreateNode("Demo");
    auto* director = demo->AddComponent<DemoDirector>();
    // Both templates must be set before the director's Start, which instantiates orbiters at once.
    director->orbiterTemplate = orbiter;
    director->sparkTemplate = spark;
    click->AddOnClick(director->handle(), "SpawnSpark");

    // The summary outlives this function, so it holds a Ref it can test and falls back to the
    // plain summary once the director is gone.
    Ref<DemoDirector> ref(director);
    scene.Get<SceneRun>().summary = [&scene, ref] {
        return ref ? ref->Summary() : PlainSummary(scene);
    };
}

}  // namespace hk
