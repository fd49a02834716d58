#pragma once
// The scene's clock: scaled frame time, game time, unscaled time and the device settings that the
// game sets through it (screen sleep, quit request).

#include <cstdint>

namespace hk {

enum class ScreenSleep { FollowSystem, KeepAwake };

struct Clock {
    /// Longest real frame time a frame may account for, so a stall never becomes a huge step.
    static constexpr float kMaxFrameTime = 1.0f / 3.0f;
    /// Fastest game speed a host runs.
    static constexpr int kMaxSpeed = 4;

    /// At or below this time scale the clock counts as stopped: what moves on game time moves
    /// less than a thousandth of its speed, nothing a player sees from one frame to the next.
    static constexpr float kStoppedTimeScale = 0.001f;

    float timeScale = 1.0f;          // the game uses 1 and 0.0001, never 0
    float deltaTime = 0.0f;          // scaled seconds since the last frame
    float unscaledDeltaTime = 0.0f;  // real seconds since the last frame, capped
    float time = 0.0f;               // game time: the sum of deltaTime
    float unscaledTime = 0.0f;       // the sum of unscaledDeltaTime
    uint64_t frameCount = 0;
    ScreenSleep screenSleep = ScreenSleep::FollowSystem;
    bool quitRequested = false;
    // Game speed: frames the host runs for each real frame, every one with the real frame's time,
    // so a faster game takes exactly the steps a slower one does, only more of them a second.
    // Set by the game (a speed button). Snapshots leave it out: it is how fast the steps come,
    // not what they do.
    int speed = 1;

    /// Frames to run for this real frame: the speed while the clock runs at full rate, one while
    /// it is stopped or slowed (nothing behind a pause is worth hurrying).
    int FramesPerRealFrame() const {
        if (timeScale < 1.0f) return 1;
        return speed < 1 ? 1 : (speed > kMaxSpeed ? kMaxSpeed : speed);
    }

    /// Advances to the next frame after `realSeconds` of real time.
    void Advance(float realSeconds);
    /// The time scale is at or below kStoppedTimeScale.
    bool stopped() const { return timeScale <= kStoppedTimeScale; }
    /// This frame was advanced by a stopped clock (the frame that stops it moved at full speed).
    bool frameStopped() const { return deltaTime <= unscaledDeltaTime * kStoppedTimeScale; }

private:
    // Sums kept in double so hours of 1/60 s frames do not drift; read through the floats above.
    double timeSum_ = 0.0;
    double unscaledTimeSum_ = 0.0;
};

}  // namespace hk
