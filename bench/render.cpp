// Renderer benchmark: draws the siege scene, match running and HUD up, with 30, 300 and 1000
// spiders climbing the faces, at 1280x720 into an offscreen GL context, and prints per spider
// count the median frames per second of whole frames (scene step, render, finish) and the draw
// calls of the 3D scene:
//
//     spiders=300 fps=87.2 draw_calls=41
//
// Options: --width W --height H --frames N (timed frames per count, default 120)
//          --spiders a,b,c   --screenshot FILE (writes the last count's last frame)
//          --shadow-map SIZE (0 = no shadows)   --no-hud
//          --profile (also prints the median milliseconds of each stage; slows the frames)
//          --showcase (the renderer's own scene with defenders on every platform instead)

#include <GLES3/gl3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/host/window.h"
#include "platform/render/renderer.h"
#include "platform/render/scene_renderer.h"
#include "platform/ui/input.h"
#include "scenes/showcase_scene.h"
#include "siege/scene/siege_scene.h"
#include "siege/scene/siege_stage.h"

namespace {

// Reads the command line into one Options, opens a single offscreen window and renderer, then
// measures the spider counts one after another, each with its own scene on that shared renderer.
// Each count runs its warm-up frames first, then collects a sample per timed frame, and the sorted
// samples give the medians. The exit code is 2 for a rejected command line and 1 when the window,
// the renderer or the screenshot fails.
struct Options {
    // The warm-up frames have no flag and come on top of the timed ones, so the defaults render
    // 140 frames per count.
    int width = 1280, height = 720, frames = 120, warmup = 20;
    std::vector<int> spiders = {30, 300, 1000};
    std::string screenshot;
    int shadowMap = 1024;
    bool hud = true;
    bool profile = false;
    bool showcase = false;
};

// Arguments are applied in order, so a repeated flag keeps its last value. Numbers go through
// atoi, which turns plain text into 0: a width of abc is stored as 0 and then fails the size check
// at the end.
bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves i past it. With none left it returns null, the
        // branch's condition fails, and a trailing --width falls through to the error at the end.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--width" && (v = value())) {
            o.width = std::atoi(v);
        } else if (a == "--height" && (v = value())) {
            o.height = std::atoi(v);
        } else if (a == "--frames" && (v = value())) {
            // At least one timed frame, because the medians index into the samples and the profile
            // divides by this number.
            o.frames = std::max(1, std::atoi(v));
        } else if (a == "--shadow-map" && (v = value())) {
            o.shadowMap = std::atoi(v);
        } else if (a == "--profile") {
            o.profile = true;
        } else if (a == "--showcase") {
            o.showcase = true;
        } else if (a == "--no-hud") {
            o.hud = false;
        } else if (a == "--screenshot" && (v = value())) {
            o.screenshot = v;
        } else if (a == "--spiders" && (v = value())) {
            // The given list replaces the default counts instead of adding to them.
            o.spiders.clear();
            std::stringstream ss(v);
            for (std::string part; std::getline(ss, part, ',');)
                o.spiders.push_back(std::atoi(part.c_str()));
        } else {
            std::fprintf(stderr, "bench_render: unknown or incomplete option %s\n", a.c_str());
            return false;
        }
    }
    return o.width > 0 && o.height > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) return 2;
    hk::SetDevLogEnabled(false);
    std::string error;
    hk::WindowOptions wo;
    wo.offscreen = true;
    wo.width = o.width;
    wo.height = o.height;
    wo.vsync = false;
    auto window = hk::Window::Open(wo, &error);
    if (!window) {
        std::fprintf(stderr, "bench_render: %s\n", error.c_str());
        return 1;
    }
    hk::Renderer renderer;
    renderer.presentToWindow = false;
    if (!renderer.Initialize(&error)) {
        std::fprintf(stderr, "bench_render: %s\n", error.c_str());
        return 1;
    }
    renderer.sceneRenderer().lighting.shadowMapSize = o.shadowMap;
    renderer.profile = o.profile;
    for (int count : o.spiders) {
        // A new scene per count, so that no spiders or match state carry over from the previous
        // one.
        hk::Scene scene(7);
        if (o.showcase) {
            hk::ShowcaseOptions so;
            so.spiders = count;
            so.width = o.width;
            so.height = o.height;
            so.hud = o.hud;
            hk::BuildShowcaseScene(scene, so);
        } else {
            scene.Get<hk::Input>().SetScreen(hk::Screen{o.width, o.height, 1.0f});
            hk::siege::BuildSiegeScene(scene);
            hk::siege::StartSiegeMatch(scene);
            hk::siege::AddClimbingSpiders(scene, count);
            if (!o.hud) {
                if (hk::NodeHandle overlay = scene.Find("Overlay")) overlay->SetActive(false);
            }
        }
        std::vector<double> seconds;
        std::vector<hk::FrameStats> stages;
        std::vector<double> steps;  // milliseconds of the scene's own frame
        // User plus system time, for the whole process by default or for the calling thread with
        // RUSAGE_THREAD; 2 s and 500,000 us give 2.5.
        auto cpuSeconds = [](int who = RUSAGE_SELF) {
            rusage u{};
            getrusage(who, &u);
            return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                   static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
        };
        double cpuStart = 0.0, mainStart = 0.0;
        int drawCalls = 0;
        for (int f = 0; f < o.warmup + o.frames; ++f) {
            // The CPU baselines are read just before the first timed frame, which keeps scene
            // building and warm-up out of the per-frame figures.
            if (f == o.warmup) {
                cpuStart = cpuSeconds();
                mainStart = cpuSeconds(RUSAGE_THREAD);
            }
            const auto t0 = std::chrono::steady_clock::now();
            // The step is fixed whatever the frame really took, so slow and fast renderers play
            // the same amount of game time.
            scene.Frame(1.0f / 60.0f);
            const auto stepped = std::chrono::steady_clock::now();
            renderer.RenderFrame(scene, {o.width, o.height});
            // Waits until the GL commands issued so far are complete; without it t1 could be read
            // while drawing is still queued.
            glFinish();
            const auto t1 = std::chrono::steady_clock::now();
            if (f >= o.warmup) {
                seconds.push_back(std::chrono::duration<double>(t1 - t0).count());
                steps.push_back(std::chrono::duration<double, std::milli>(stepped - t0).count());
                stages.push_back(renderer.stats());
            }
            // Overwritten every frame, so the printed number is the last frame's and not a median.
            drawCalls = renderer.stats().sceneDrawCalls;
        }
        std::sort(seconds.begin(), seconds.end());
        // With 120 samples this is index 60, the upper of the two middle values. A median of
        // 0.0125 s prints as 80.0 fps.
        const double median = seconds[seconds.size() / 2];
        std::printf("spiders=%d fps=%.1f draw_calls=%d\n", count, 1.0 / median, drawCalls);
        if (o.profile) {
            // Sorts one field of the stats by itself, so the stage medians may come from different
            // frames and need not add up to the whole frame's median.
            auto stage = [&](double hk::FrameStats::*field) {
                std::vector<double> v;
                for (const hk::FrameStats& st : stages) v.push_back(st.*field);
                std::sort(v.begin(), v.end());
                return v[v.size() / 2];
            };
            std::sort(steps.begin(), steps.end());
            std::printf("  scene step %.2f ms\n", steps[steps.size() / 2]);
            // The two CPU figures are means over the timed frames, unlike the medians around them;
            // the one for all threads can exceed the wall time when threads run in parallel.
            std::printf("  main thread %.1f ms per frame\n",
                        (cpuSeconds(RUSAGE_THREAD) - mainStart) * 1e3 / o.frames);
            std::printf("  cpu %.1f ms per frame (all threads)\n",
                        (cpuSeconds() - cpuStart) * 1e3 / o.frames);
            // Triangles and vertices are the last frame's.
            std::printf(
                "  ms: gather %.2f shadow %.2f meshes %.2f sky %.2f effects %.2f overlay %.2f; %d "
                "triangles, %d vertices\n",
                stage(&hk::FrameStats::gatherMs), stage(&hk::FrameStats::shadowMs),
                stage(&hk::FrameStats::meshesMs), stage(&hk::FrameStats::skyMs),
                stage(&hk::FrameStats::effectsMs), stage(&hk::FrameStats::overlayMs),
                renderer.stats().triangles, renderer.stats().vertices);
        }
        std::fflush(stdout);
        if (!o.screenshot.empty() && count == o.spiders.back() &&
            !renderer.SavePng(o.screenshot, &error)) {
            std::fprintf(stderr, "bench_render: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
