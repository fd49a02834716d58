// Start-up of the game, headless: from the process's start to the end of its first frame, as a
// bot run or a launch pays it (the binary is run afresh each time, so nothing is warm):
//   scene=<name> startup_ms=<median> min_ms=<fastest> runs=<n>
// for the siege, the zombie defence and the demo (the demo is about the floor: loading the
// binary and its libraries). Then a window's way in, without the window: the siege opened with
// sound (OpenAL Soft's null device) up to the end of its first frame, with the sounds made on the
// bank's worker as the game does, and made before the first frame as it did before:
//   first_frame_ms worker=<median> made_first=<median>
// and what the worker makes meanwhile, one recipe after the other on this thread:
//   siege_sounds bank_ms=<all the siege's recipes>
// Goal, pinned to one core: the siege's startup_ms under 30.
//
// Usage: bench_startup [--runs N] [--binary PATH]   (another build's hexkeep, to compare)

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/game_run.h"
#include "platform/audio/audio_openal.h"
#include "platform/audio/sound_bank.h"
#include "platform/host/host.h"
#include "scenes/scene_registry.h"
#include "siege/sound/siege_sounds.h"

extern char** environ;

namespace hk {
namespace {

using bench::BenchClock;

/// Runs `program` with `args` and `HEXKEEP_DATA_DIR` (and `extraEnv`) set, its standard output
/// into `*out` when given; the wall seconds it took, or a negative number on failure.
double Spawn(const char* program, std::vector<std::string> args, const std::filesystem::path& data,
             const std::vector<std::string>& extraEnv = {}, std::string* out = nullptr) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = extraEnv;
    env.push_back("HEXKEEP_DATA_DIR=" + data.string());
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "HEXKEEP_DATA_DIR=", 17) != 0) env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (out && pipe(pipeFds) != 0) return -1.0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    const auto start = BenchClock::now();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (out) {
        close(pipeFds[1]);
        char buffer[256];
        ssize_t n = 0;
        while (failed == 0 && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
            out->append(buffer, static_cast<size_t>(n));
        close(pipeFds[0]);
    }
    if (failed != 0) return -1.0;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1.0;
    const double seconds = bench::Seconds(start, BenchClock::now());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

/// In a child of its own: opens the siege with sound and runs its first frame, the sounds made
/// on the worker (`worker`) or all before the frame; prints the milliseconds that took.
int FirstFrame(bool worker) {
    const auto start = BenchClock::now();
    HostOptions options;
    options.scene = "siege";
    options.headless = true;
    options.frames = 1;
    std::string error;
    std::unique_ptr<Host> host = Host::Open(options, Scenes(), &error);
    if (!host) {
        std::fprintf(stderr, "bench_startup: %s\n", error.c_str());
        return 1;
    }
    SoundBank& bank = SoundBank::Shared();
    const bool sound = InstallOpenAlAudio(host->scene());
    if (worker && sound) {
        bank.MakeInBackground();
    } else if (!worker) {
        for (const std::string& name : bank.names()) bank.Find(name)->Samples();
    }
    host->Frame(options.dt);
    const double ms = 1000.0 * bench::Seconds(start, BenchClock::now());
    bank.StopBackground();
    std::printf("%.3f %d\n", ms, sound ? 1 : 0);
    return 0;
}

int Main(int argc, char** argv) {
    int runs = 21;
    std::string binary = HEXKEEP_BINARY;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        if (flag == "--binary") binary = argv[i + 1];
        if (flag == "--first-frame") return FirstFrame(std::string(argv[i + 1]) == "worker");
    }
    const std::filesystem::path data = std::filesystem::temp_directory_path() /
                                       ("hexkeep-bench-startup-" + std::to_string(getpid()));
    for (const char* scene : {"siege", "zombies", "demo"}) {
        std::vector<double> ms;
        for (int r = 0; r < runs; ++r) {
            std::filesystem::remove_all(data);
            std::filesystem::create_directories(data);
            const double s =
                Spawn(binary.c_str(), {"--headless", "--scene", scene, "--frames", "1"}, data);
            if (s < 0.0) {
                std::fprintf(stderr, "bench_startup: %s --scene %s did not run\n", binary.c_str(),
                             scene);
                return 1;
            }
            ms.push_back(1000.0 * s);
        }
        std::printf("scene=%s startup_ms=%.1f min_ms=%.1f runs=%d\n", scene, bench::Median(ms),
                    *std::min_element(ms.begin(), ms.end()), runs);
    }

    double medians[2] = {0.0, 0.0};
    bool sound = true;
    for (int mode = 0; mode < 2; ++mode) {
        std::vector<double> ms;
        for (int r = 0; r < runs; ++r) {
            std::filesystem::remove_all(data);
            std::filesystem::create_directories(data);
            std::string out;
            const double s =
                Spawn("/proc/self/exe", {"--first-frame", mode == 0 ? "worker" : "made_first"},
                      data, {"ALSOFT_DRIVERS=null"}, &out);
            double frame = 0.0;
            int on = 0;
            if (s < 0.0 || std::sscanf(out.c_str(), "%lf %d", &frame, &on) != 2) {
                std::fprintf(stderr, "bench_startup: the first-frame run failed\n");
                return 1;
            }
            sound = sound && on == 1;
            ms.push_back(frame);
        }
        medians[mode] = bench::Median(ms);
    }
    std::printf("first_frame_ms worker=%.1f made_first=%.1f%s\n", medians[0], medians[1],
                sound ? "" : " (no sound device: the worker did not start)");
    std::filesystem::remove_all(data);

    SoundBank bank;
    siege::AddSiegeSounds(bank);
    const auto start = BenchClock::now();
    for (const std::string& name : bank.names()) bank.Find(name)->Samples();
    std::printf("siege_sounds bank_ms=%.1f\n", 1000.0 * bench::Seconds(start, BenchClock::now()));
    return 0;
}

}  // namespace
}  // namespace hk

int main(int argc, char** argv) {
    return hk::Main(argc, argv);
}
