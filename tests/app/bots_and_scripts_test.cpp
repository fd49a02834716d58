// A script's fingers and a bot's play at the same time without ever sharing a finger number.

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <fstream>
#include <string>

#include "platform/host/host.h"
#include "scenes/scene_registry.h"

namespace hk {
namespace {

// Seven fingers held down near a corner for most of the run (the first seven numbers, the ones a
// bot might think its own), and overlapping taps, drags and pinches all through it, so that
// several scripted fingers are down whenever the bot touches the screen.
std::string BusyScript(double seconds) {
    std::string text = "[";
    for (int i = 0; i < 7; ++i) {
        text += "{\"frame\": " + std::to_string(1 + i) +
                ", \"tap\": {\"x\": " + std::to_string(5 + 3 * i) +
                ", \"y\": 5, \"duration\": " + std::to_string(seconds - 10) + "}},\n";
    }
    int n = 0;
    for (double at = 0.5; at < seconds; at += 0.2, ++n) {
        const double x = 100 + (n * 137) % 1700, y = 100 + (n * 71) % 880;
        if (n > 0) text += ",\n";
        text += "{\"at\": " + std::to_string(at) + ", ";
        switch (n % 3) {
            case 0:
                text += "\"tap\": {\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) +
                        ", \"duration\": 0.7}}";
                break;
            case 1:
                text += "\"drag\": {\"from\": {\"x\": " + std::to_string(x) +
                        ", \"y\": " + std::to_string(y) +
                        "}, \"to\": {\"x\": " + std::to_string(y) +
                        ", \"y\": " + std::to_string(y) + "}, \"duration\": 0.9}}";
                break;
            default:
                text +=
                    "\"pinch\": {\"centre\": {\"nx\": 0.5, \"ny\": 0.5}, \"startDistance\": "
                    "300, \"endDistance\": 100, \"duration\": 0.5}}";
                break;
        }
    }
    return text + "]";
}

TEST(BotsAndScripts, FingersOfBothNeverCollide) {
    const double seconds = 40;
    const auto file = ScratchDir() / "busy.json";
    std::ofstream(file) << BusyScript(seconds);
    for (const char* scene : {"siege", "zombies"}) {
        SCOPED_TRACE(scene);
        HostOptions o;
        o.scene = scene;
        o.autoplay = "play";
        o.seconds = seconds;
        o.scriptPath = file.string();
        std::string error;
        testing::internal::CaptureStderr();
        auto host = Host::Open(o, Scenes(), &error);
        ASSERT_TRUE(host) << error;
        while (host->Frame(o.dt)) {
        }
        const HostReport r = host->Finish();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.exitCode, 0) << r.error;
        EXPECT_EQ(log.find("finger"), std::string::npos) << log.substr(0, 2000);
    }
}

}  // namespace
}  // namespace hk
