// The hexkeep binary end to end: exit codes and the one-line errors of bad flags and scripts.

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Runs the built command-line program as a child process and checks its exit code and its printed
// text. RunHexkeep goes through a shell and can send stdout elsewhere, while RunArgs hands an
// argument list straight to the program, for names a shell would alter. Both return an Outcome,
// from which HashOf and ReplayCommand pick the parts that the replay tests need. Those tests
// record one run, feed the recording to a second run and expect equal hashes. Input scripts and
// recordings live in a scratch folder.
struct Outcome {
    // Stays -1 when the pipe or the spawn failed, and is set to -1 when a signal ended the child,
    // so neither can pass for an exit code the tests expect.
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Runs the binary; its stderr is caught, and its stdout too unless `stdoutTo` names a file.
// `env` goes before the command ("NAME=value ").
Outcome RunHexkeep(const std::string& args, const std::string& stdoutTo = "",
                   const std::string& env = "") {
    // The order of the redirections matters: 2>&1 first points stderr at the pipe, and only then
    // does > move stdout to the file, so stderr still arrives here. The arguments are shell text,
    // so a path put into them must hold no spaces or shell characters.
    const std::string command = env + std::string(HEXKEEP_BINARY) + " " + args + " 2>&1" +
                                (stdoutTo.empty() ? "" : " >" + stdoutTo);
    Outcome o;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return o;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    // Everything is read before pclose, which closes the pipe: closing early would lose output and
    // could end the child with SIGPIPE.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        o.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    // pclose returns a wait status, from which the exit code has to be unpacked.
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

TEST(HexkeepBinary, BadInputGivesOneLineAndCode2) {
    const auto dir = hk::ScratchDir();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any child reads it.
    std::ofstream(dir / "bad.json") << R"([{"at": -1, "tap": {"x": 0, "y": 0}}])";
    struct Case {
        std::string args;
        const char* message;
    };
    const Case cases[] = {
        {"--headless --bogus", "hexkeep: unknown flag \"--bogus\""},
        {"--headless --frames ten", "hexkeep: --frames: \"ten\" is not a whole number"},
        {"--headless --scene nowhere", "hexkeep: --scene: no scene named \"nowhere\""},
        {"--headless --seconds 1 --frames 2", "hexkeep: give --seconds or --frames, not both"},
        {"--headless --script " + (dir / "missing.json").string(), "missing.json: no such file"},
        {"--headless --script " + (dir / "bad.json").string(),
         "bad.json: events[0]: \"at\" must not be negative"},
        {"--script " + (dir / "bad.json").string(),
         "bad.json: events[0]: \"at\" must not be negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome o = RunHexkeep(c.args);
        EXPECT_EQ(o.exitCode, 2);
        // The script cases leave out whatever precedes the file name, so the message is searched
        // for anywhere in the output.
        EXPECT_NE(o.output.find(c.message), std::string::npos) << o.output;
        // The first newline must also be the last character. With empty output both sides would be
        // npos and match, but the search above fails on that.
        EXPECT_EQ(o.output.find('\n'), o.output.size() - 1) << "one line: " << o.output;
    }
}

TEST(HexkeepBinary, OutputThatCannotBeWrittenIsCode1) {
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"--headless --scene demo --frames 3 --dump -",
         "hexkeep: standard output: the snapshot could not be written (No space left on device)"},
        {"--headless --scene demo --frames 3 --hash",
         "hexkeep: standard output: the summary could not be written (No space left on device)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Writes to /dev/full fail with ENOSPC. Only stderr is caught here, so the comparison
        // below covers the whole error text and shows that nothing else was written there.
        const Outcome o = RunHexkeep(c.args, "/dev/full");
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.output, std::string(c.message) + "\n");
    }
}

TEST(HexkeepBinary, ValuesBeyondWhatCanBeRunAreRefusedUpFront) {
    const auto dir = hk::ScratchDir();
    const std::string shot = (dir / "huge.png").string();
    struct Case {
        std::string args;
        const char* message;
    };
    // The messages are prefixes, which leaves the rest of each line open. At 60 frames a second,
    // 1e300 s would be 6e301 frames, more than a 64-bit counter can hold.
    const Case cases[] = {
        {"--headless --seconds 1e300", "hexkeep: --seconds: 1e300 s at --dt 1/60 s is more frames"},
        {"--headless --dt 1e-9 --seconds 1", "hexkeep: --dt: must be at least 0.000001 s"},
        {"--scene demo --frames 2 --width 16384 --height 16384 --screenshot " + shot,
         "hexkeep: --screenshot: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome o = RunHexkeep(c.args);
        EXPECT_EQ(o.exitCode, 2);
        // rfind with position 0 looks only at the start of the text, so this is a prefix test.
        EXPECT_EQ(o.output.rfind(c.message, 0), 0u) << o.output;
        EXPECT_EQ(o.output.find('\n'), o.output.size() - 1) << "one line: " << o.output;
    }
    EXPECT_FALSE(std::filesystem::exists(shot)) << "nothing is drawn, no blank picture";
}

// The line after "hash: " in a run's output.
std::string HashOf(const Outcome& o) {
    // The label is 6 characters long and the hash after it 16 hex digits; output without the label
    // gives an empty string.
    const size_t at = o.output.find("hash: ");
    return at == std::string::npos ? std::string() : o.output.substr(at + 6, 16);
}

TEST(HexkeepBinary, ARecordedWindowRunReplaysHeadlessToTheSameHash) {
    const auto dir = hk::ScratchDir();
    // The last event ends at 3.2 + 0.5 = 3.7 s, which is frame 222 at 60 frames a second, so the
    // whole script fits into the 240 frames of the run.
    std::ofstream(dir / "in.json") << R"([
        {"at": 0.5, "tap": {"nx": 0.5, "ny": 0.5}},
        {"at": 1.0, "tap": {"x": 200, "y": 300, "duration": 0.4}},
        {"at": 2.0, "drag": {"from": {"x": 100, "y": 500}, "to": {"x": 700, "y": 300},
                             "duration": 0.5}},
        {"at": 3.0, "pinch": {"centre": {"nx": 0.5, "ny": 0.5}, "startDistance": 100,
                              "endDistance": 400, "duration": 0.3}},
        {"at": 3.2, "key": {"name": "KeypadPlus", "duration": 0.5}}])";
    struct Case {
        const char* scene;
        const char* extra;  // the bot plays in both runs; its input is not recorded
    };
    for (const Case& c :
         {Case{"demo", ""}, Case{"siege", "--autoplay play"}, Case{"zombies", "--autoplay play"}}) {
        SCOPED_TRACE(c.scene);
        const std::string rec = (dir / (std::string(c.scene) + ".rec.json")).string();
        // Both runs share these flags, so what differs between them is the source of the input,
        // the script or its recording, and whether there is a window.
        const std::string common =
            std::string("--scene ") + c.scene + " " + c.extra + " --seed 4 --frames 240 --hash ";
        // A window run, offscreen: the picture makes it one without a display. Each run starts
        // from an empty store of its own (a run this long already remembers the hints it showed).
        const auto store = [&](const char* run) {
            const auto folder = dir / (std::string(c.scene) + "-" + run);
            std::filesystem::create_directories(folder);
            return "HEXKEEP_DATA_DIR=" + folder.string() + " ";
        };
        const Outcome window = RunHexkeep(common + "--width 800 --height 600 --screenshot " +
                                              (dir / "shot.png").string() + " --script " +
                                              (dir / "in.json").string() + " --record " + rec,
                                          "", store("window"));
        ASSERT_EQ(window.exitCode, 0) << window.output;
        EXPECT_NE(window.output.find("it replays with: hexkeep --headless --scene " +
                                     std::string(c.scene) + " --seed 4 --frames 240"),
                  std::string::npos)
            << window.output;
        // The screen size has to repeat the window's 800x600: on a screen of another size the same
        // pixel would be a different place in the view.
        const Outcome replay = RunHexkeep(
            "--headless " + common + "--screen 800x600 --script " + rec, "", store("replay"));
        ASSERT_EQ(replay.exitCode, 0) << replay.output;
        // Two outputs without a hash line would give equal empty strings, so the hash must be
        // shown to exist before the two are compared.
        EXPECT_FALSE(HashOf(window).empty());
        EXPECT_EQ(HashOf(replay), HashOf(window));
    }
}

// ---- Outputs ----

// Runs the binary with these arguments (no shell between), with `reader` open on nothing; what
// it wrote to stderr and stdout, and its exit code.
Outcome RunArgs(const std::vector<std::string>& args, const char* program = HEXKEEP_BINARY) {
    int out[2];
    Outcome o;
    if (::pipe(out) != 0) return o;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both streams go into one pipe, so the output keeps the order in which the child wrote them.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    // argv wants non-const pointers. They point into `program` and `args`, which outlive the spawn
    // call, and the list has to end in a null pointer.
    argv.push_back(const_cast<char*>(program));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so `program` must be a path such as /bin/bash. The child
    // inherits this process's environment.
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return o;
    }
    std::array<char, 4096> buffer{};
    ssize_t n = 0;
    // read returns 0 only once every write end is closed, which is why the parent closed its own
    // copy above; with that copy open this loop would never end.
    while ((n = ::read(out[0], buffer.data(), buffer.size())) > 0)
        o.output.append(buffer.data(), static_cast<size_t>(n));
    ::close(out[0]);
    // The child is waited for only after its output is drained. Waiting first could deadlock, with
    // the child blocked on a full pipe.
    int status = 0;
    ::waitpid(pid, &status, 0);
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

TEST(HexkeepBinary, AnOutputThatIsNoRegularFileIsRefusedBeforeTheFirstFrame) {
    const auto dir = hk::ScratchDir();
    const std::string lonely = (dir / "no-reader.fifo").string();
    const std::string read = (dir / "read.fifo").string();
    // Opening a FIFO for writing normally blocks until a reader comes, so a program that simply
    // opened this one would hang instead of reporting it.
    ASSERT_EQ(::mkfifo(lonely.c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(read.c_str(), 0644), 0);
    // Someone reads this FIFO all along, so it opens; it is still no file to keep a run in.
    const int reader = ::open(read.c_str(), O_RDONLY | O_NONBLOCK);
    // The non-blocking open returns at once although the FIFO has no writer; a blocking one would
    // wait here.
    ASSERT_GE(reader, 0);
    std::filesystem::create_directory(dir / "folder");
    struct Target {
        std::string path;
        const char* problem;
    };
    const Target targets[] = {
        {lonely, "is a FIFO, not a regular file"},
        {read, "is a FIFO, not a regular file"},
        {"/dev/null", "is a character device, not a regular file"},
        {"/dev/full", "is a character device, not a regular file"},
        {(dir / "folder").string(), "is a folder, not a regular file"},
        {(dir / "no-such-folder" / "out").string(),
         "cannot be written (No such file or directory)"},
    };
    int cases = 0;
    for (const char* flag : {"--record", "--dump", "--record-sound", "--screenshot"}) {
        for (const Target& t : targets) {
            SCOPED_TRACE(std::string(flag) + " " + t.path);
            ++cases;
            // Days of frames: only a refusal before the first one ends it at once.
            std::vector<std::string> args = {"--scene",   "demo", "--frames",
                                             "100000000", flag,   t.path};
            // The screenshot flag is tried on a window run, the other three on headless ones.
            if (std::string(flag) != "--screenshot") args.insert(args.begin(), "--headless");
            const Outcome o = RunArgs(args);
            EXPECT_EQ(o.exitCode, 2) << o.output;
            // The whole output is compared, so the refusal has to be the only thing printed and
            // has to name both the flag and the path.
            EXPECT_EQ(o.output,
                      "hexkeep: " + std::string(flag) + " " + t.path + ": " + t.problem + "\n");
        }
    }
    ::close(reader);
    // Four flags times six targets make 24, which proves that no pair fell out of the loops.
    EXPECT_EQ(cases, 24);
    // The refusal must not have created the missing parent folder either.
    EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
}

// The replay command of a recording's line, with the binary in the place of "hexkeep".
std::string ReplayCommand(const std::string& output) {
    const std::string mark = "it replays with: hexkeep ";
    const size_t at = output.find(mark);
    if (at == std::string::npos) return {};
    // The command ends at the first newline. If there is none, the length computed below is still
    // larger than what remains, and substr stops at the end of the text.
    const size_t end = output.find('\n', at);
    return std::string(HEXKEEP_BINARY) + " " +
           output.substr(at + mark.size(), end - at - mark.size());
}

TEST(HexkeepBinary, TheReplayCommandNamesTheRecordingByteForByte) {
    const auto dir = hk::ScratchDir();
    std::ofstream(dir / "in.json") << R"([{"at": 0.2, "tap": {"nx": 0.5, "ny": 0.5}}])";
    const std::string names[] = {
        "take\n\x1b[31mred.json",  // a newline and an escape byte
        "it's a \"take\" $HOME `id`.json", "tab\there \\ back.json",
        "\xff\xfe not UTF-8.json",         "plain-take_1.json",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string rec = (dir / name).string();
        // RunArgs hands the name over without a shell, so these bytes reach the program unchanged
        // and only the printed command has to quote them.
        const Outcome run =
            RunArgs({"--headless", "--scene", "demo", "--seed", "3", "--frames", "60", "--script",
                     (dir / "in.json").string(), "--record", rec, "--hash"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // Only the first line is checked for the escape byte. A newline printed raw would end this
        // line early, and would also cut the command that ReplayCommand returns.
        const std::string line = run.output.substr(0, run.output.find('\n'));
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << "no raw escape byte on the terminal";
        const std::string command = ReplayCommand(run.output);
        ASSERT_FALSE(command.empty()) << run.output;
        // bash parses the printed command as a user's terminal would, so the replay finds the file
        // only if the quoting gives back the same bytes. The hash flag is appended so that there
        // is a line for HashOf to read.
        const Outcome replay = RunArgs({"-c", command + " --hash"}, "/bin/bash");
        ASSERT_EQ(replay.exitCode, 0) << command << "\n" << replay.output;
        EXPECT_EQ(HashOf(replay), HashOf(run));
    }
}

TEST(HexkeepBinary, TapsFarOffTheScreenAreRecordedAsTheReplayTakesThem) {
    const auto dir = hk::ScratchDir();
    // Points the reader allows, whose pixels lie beyond what a recording may hold.
    std::ofstream(dir / "far.json") << R"([
        {"at": 0.1, "tap": {"nx": 1000, "ny": 1000}},
        {"at": 0.3, "drag": {"from": {"nx": 0, "ny": 0}, "to": {"nx": 1000, "ny": 2}, "duration": 0.2}},
        {"at": 0.6, "pinch": {"centre": {"x": 1000000, "y": 5}, "startDistance": 1000000,
                               "endDistance": 10, "duration": 0.1}},
        {"at": 0.8, "tap": {"x": 1000000, "y": 1000000}}])";
    const std::string rec = (dir / "far.rec.json").string();
    const Outcome run = RunArgs({"--headless", "--scene", "demo", "--frames", "90", "--script",
                                 (dir / "far.json").string(), "--record", rec, "--hash"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The replay uses the printed command as it stands, so the flags it names must be enough to
    // reach the same end.
    const Outcome replay = RunArgs({"-c", ReplayCommand(run.output) + " --hash"}, "/bin/bash");
    ASSERT_EQ(replay.exitCode, 0) << replay.output;
    EXPECT_EQ(HashOf(replay), HashOf(run));
}

TEST(HexkeepBinary, HeadlessDemoPrintsSummaryAndHash) {
    const Outcome a = RunHexkeep("--headless --scene demo --frames 120 --seed 9 --hash");
    ASSERT_EQ(a.exitCode, 0) << a.output;
    // 120 frames at 60 a second are 2.00 s. The rest of the summary line is left open here.
    EXPECT_EQ(a.output.rfind("demo: 120 frames, 2.00 s game time, ", 0), 0u) << a.output;
    const size_t hash = a.output.find("\nhash: ");
    ASSERT_NE(hash, std::string::npos) << a.output;
    // The match starts at the newline before the label, so 7 characters of label, 16 digits and
    // the final newline must reach the end: the hash is the last line.
    EXPECT_EQ(a.output.size(), hash + 7 + 16 + 1) << "16 hex digits and a newline";
    // A second run with the same seed must print the same text, summary included, not just the
    // same hash.
    EXPECT_EQ(RunHexkeep("--headless --scene demo --frames 120 --seed 9 --hash").output, a.output);

    const Outcome help = RunHexkeep("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--script FILE"), std::string::npos);
}

TEST(HexkeepBinary, ABannerTapMidMatchAsksFirstAndTheSiegeButtonReturnsToTheSameMatch) {
    // The clock runs from frame 61; the tap at 90 pauses it with the question, the answer at 100
    // opens the zombie defence, and its Siege button at 150 comes back to the paused match.
    const auto dir = hk::ScratchDir();
    std::ofstream(dir / "modes.json") << R"([
        {"frame": 5, "press": "StartButton"},
        {"frame": 60, "press": "InstructionsPanel"},
        {"frame": 90, "press": "AdBanner"},
        {"frame": 100, "press": "OpenAdvertButton"},
        {"frame": 150, "press": "SiegeButton"},
        {"frame": 160, "press": "LeaveButton"}])";
    // Each run below adds its own frame count, and so stops the same script at a different point:
    // 95 falls between the banner and the answer, 140 between the answer and the Siege button, and
    // 210 after the last press.
    const std::string run = "--headless --script " + (dir / "modes.json").string() + " --frames ";
    const Outcome asked = RunHexkeep(run + "95 --dump -");
    ASSERT_EQ(asked.exitCode, 0) << asked.output;
    // The dump goes to stdout and is searched as text, so these strings depend on the space that
    // the JSON output puts after each colon.
    EXPECT_NE(asked.output.find("\"name\": \"OpenAdvertButton\""), std::string::npos);
    EXPECT_NE(asked.output.find("\"text\": \"Open the zombie defence?\""), std::string::npos)
        << "the pause panel asks";
    // The summary opens with the name of the scene the run ended in, which shows that the switch
    // took place.
    const Outcome there = RunHexkeep(run + "140");
    ASSERT_EQ(there.exitCode, 0) << there.output;
    EXPECT_EQ(there.output.rfind("zombies: wave 1, ", 0), 0u) << there.output;
    const std::string recording = (dir / "modes.rec.json").string();
    // Each run from an empty store of its own: the first remembers the hint it showed and the
    // zombie defence's records.
    const auto store = [&](const char* name) {
        const auto folder = dir / name;
        std::filesystem::create_directories(folder);
        return "HEXKEEP_DATA_DIR=" + folder.string() + " ";
    };
    // The clock runs over frames 61 to 90, which is 30 frames or 30 / 60 = 0.50 s. The later
    // frames up to 210 must add nothing to it.
    const Outcome back = RunHexkeep(run + "210 --hash --record " + recording, "", store("back"));
    ASSERT_EQ(back.exitCode, 0) << back.output;
    // Half a second held before the tap: the same match, not a new one at 0.
    EXPECT_NE(back.output.find("\nsiege: survived 0.50 s (0:00), state Playing"), std::string::npos)
        << back.output;
    // A second match started by the return would raise this count.
    EXPECT_NE(back.output.find("matches 1"), std::string::npos) << back.output;
    // Its recording, frames counted across the switch and the return, replays to the same end.
    const Outcome replay =
        RunHexkeep("--headless --frames 210 --hash --script " + recording, "", store("replay"));
    ASSERT_EQ(replay.exitCode, 0) << replay.output;
    EXPECT_FALSE(HashOf(back).empty());
    EXPECT_EQ(HashOf(replay), HashOf(back));
}

TEST(HexkeepBinary, TheZombieDefencesSiegeButtonOpensTheSiegeThroughTheLeavePanel) {
    const auto dir = hk::ScratchDir();
    // The Siege button shows the tally; "Keep defending" stays, "To the siege" goes.
    std::ofstream(dir / "back.json") << R"([{"frame": 30, "press": "SiegeButton"},
        {"frame": 40, "press": "StayButton"}, {"frame": 50, "press": "SiegeButton"},
        {"frame": 60, "press": "LeaveButton"}])";
    const std::string run = "--headless --scene zombies --script " + (dir / "back.json").string();
    // Frame 55 lies after the second press of the Siege button but before the leave press at 60,
    // so the run must still be in the zombie defence.
    const Outcome stayed = RunHexkeep(run + " --frames 55");
    ASSERT_EQ(stayed.exitCode, 0) << stayed.output;
    EXPECT_EQ(stayed.output.rfind("zombies: ", 0), 0u) << stayed.output;
    // The same script run past frame 60 takes the leave press as well and must end in the siege.
    const Outcome o = RunHexkeep(run + " --frames 90");
    ASSERT_EQ(o.exitCode, 0) << o.output;
    EXPECT_EQ(o.output.rfind("siege: ", 0), 0u) << o.output;
}

TEST(HexkeepBinary, ZoomKeysWriteTheirLineOnlyInDevelopmentBuilds) {
    const auto dir = hk::ScratchDir();
    std::ofstream(dir / "zoom.json")
        << R"([{"frame": 1, "key": {"name": "KeypadPlus", "duration": 1}}])";
    // The key goes down at frame 1 and is held for 1 s, about 60 frames, so the 90 frames cover
    // the whole press.
    const Outcome o =
        RunHexkeep("--headless --scene siege --frames 90 --script " + (dir / "zoom.json").string());
    ASSERT_EQ(o.exitCode, 0) << o.output;
    // The binary is built like this test: a release build writes nothing per frame.
#ifdef NDEBUG
    EXPECT_EQ(o.output.find("Zoom : "), std::string::npos) << o.output;
    EXPECT_EQ(o.output.find('\n'), o.output.size() - 1) << "the summary alone: " << o.output;
#else
    EXPECT_NE(o.output.find("Zoom : "), std::string::npos) << o.output;
#endif
}

}  // namespace
