// The memory a recorded run's sound costs: the siege's play bot, headless, for 120 s and for
// 1,200 s of game time, once with --record-sound and once without, each in a process of its own
// (the binary is run afresh), with the peak resident memory the system counted for it:
//   seconds=<s> record_sound_peak_rss_mb=<m> no_sound_peak_rss_mb=<m> wav_mb=<file size>
// The sound goes to its file as the run goes, so the peak stays the same however long the run:
// goal, the 1,200 s peak within 10 % of the 120 s one.
//
// Usage: bench_record_sound [--binary PATH]   (another build's hexkeep, to compare)

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

/// Runs the binary with these arguments, its output thrown away; its peak resident memory in MB,
/// or a negative number when it failed.
double PeakMegabytes(const char* program, std::vector<std::string> args, const fs::path& data) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"HEXKEEP_DATA_DIR=" + data.string()};
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "HEXKEEP_DATA_DIR=", 17) != 0) env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1.0;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return -1.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace

int main(int argc, char** argv) {
    const char* binary = HEXKEEP_BINARY;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--binary") == 0 && i + 1 < argc) {
            binary = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_record_sound [--binary PATH]\n");
            return 2;
        }
    }
    char pattern[] = "/tmp/hexkeep-bench-sound-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("bench_record_sound");
        return 1;
    }
    const fs::path dir = pattern;
    int code = 0;
    for (const char* seconds : {"120", "1200"}) {
        const std::vector<std::string> run = {"--headless", "--scene",   "siege",
                                              "--autoplay", "play",      "--seed",
                                              "7",          "--seconds", seconds};
        const fs::path wav = dir / "run.wav";
        std::vector<std::string> recorded = run;
        recorded.insert(recorded.end(), {"--record-sound", wav.string()});
        fs::remove_all(dir / "data");
        const double withSound = PeakMegabytes(binary, recorded, dir / "data");
        std::error_code ec;
        const auto wavBytes = fs::file_size(wav, ec);
        fs::remove(wav, ec);
        fs::remove_all(dir / "data");
        const double without = PeakMegabytes(binary, run, dir / "data");
        if (withSound < 0 || without < 0) {
            std::fprintf(stderr, "bench_record_sound: a run of %s s failed\n", seconds);
            code = 1;
            continue;
        }
        std::printf(
            "seconds=%s record_sound_peak_rss_mb=%.1f no_sound_peak_rss_mb=%.1f wav_mb=%.1f\n",
            seconds, withSound, without,
            ec ? 0.0 : static_cast<double>(wavBytes) / (1024.0 * 1024.0));
        std::fflush(stdout);
    }
    fs::remove_all(dir);
    return code;
}
