#pragma once
// The engine's own small demo scene: markers orbiting the origin at seeded radii and speeds,
// sparks that appear on a timed routine (and on taps and a button) and remove themselves after a
// delay, and the keypad plus and minus keys speeding the orbits up or down.

#include <string>

#include "platform/core/component.h"
#include "platform/core/prefab.h"

namespace hk {

class Fields;

/// Circles the world's vertical axis, bobbing up and down, facing where it is going.
class DemoOrbiter : public Component {
public:
    HK_COMPONENT(DemoOrbiter)
    float radius = 4.0f;
    float height = 1.0f;
    float degreesPerSecond = 45.0f;
    float bobAmplitude = 0.25f;
    float bobPerSecond = 1.0f;  // full bobs per second
    float angle = 0.0f;         // where on the circle it is, degrees from +x towards +z
    float speedFactor = 1.0f;   // set by the director from the keys

    void Start() override { Place(); }
    void Update() override;
    void Describe(Fields& f) override;

private:
    void Place();
    float bobPhase_ = 0.0f;
};

/// A short-lived marker; it shrinks over its life and tells the director when it is gone.
class DemoSpark : public Component {
public:
    HK_COMPONENT(DemoSpark)
    float lifetime = 1.5f;
    ComponentHandle director;

    void Update() override;
    void OnDestroy() override;
    void Describe(Fields& f) override;

private:
    float age_ = 0.0f;
};

/// Runs the demo: spawns the orbiters, makes sparks, reads the keys and taps, keeps the counts.
class DemoDirector : public Component {
public:
    HK_COMPONENT(DemoDirector)
    int orbiterCount = 5;
    float sparkInterval = 0.5f;         // scaled seconds between routine sparks
    float sparkLifetime = 1.5f;         // scaled seconds before a spark is destroyed
    float speedChangePerSecond = 2.0f;  // the keys multiply the orbit speed by this per second
    TemplateRef orbiterTemplate;
    TemplateRef sparkTemplate;

    void Start() override;
    void Update() override;
    void Describe(Fields& f) override;

    /// Makes one spark at a random point near the orbits.
    void SpawnSpark();
    /// Counts a spark that has been destroyed.
    void SparkGone() { ++sparksGone_; }

    int sparksSpawned() const { return sparksSpawned_; }
    int sparksGone() const { return sparksGone_; }
    int taps() const { return taps_; }
    int buttonPresses() const { return buttonPresses_; }
    float speedFactor() const { return speedFactor_; }

    /// The scene's summary line.
    std::string Summary() const;

private:
    Routine SparkEvery();

    int sparksSpawned_ = 0;
    int sparksGone_ = 0;
    int taps_ = 0;
    int buttonPresses_ = 0;
    float speedFactor_ = 1.0f;
    NodeHandle sparkLabel_;
};

}  // namespace hk
