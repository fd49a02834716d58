// Wave files written as the sound comes: the same file whatever the pieces, sizes that never
// wrap past what 32 bits count (the writer stops there instead), 16-bit samples clamped to full
// scale; and output files opened before a run that leave nothing behind when never written.

#include "platform/audio/wav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/outside_files.h"
#include "scratch_dir.h"

namespace hk {
namespace {

// Reads the file in binary mode through streambuf iterators, so no byte is skipped or translated.
// A file that cannot be opened comes back as an empty string, which then fails the comparison made
// on it.
std::string Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies the four bytes out because the offset need not be aligned for a uint32_t. The caller must
// keep at + 4 within the string; nothing here checks it.
uint32_t At32(const std::string& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);  // little-endian, as this machine is
    return v;
}

TEST(WavWriter, SoundWrittenInPiecesIsTheSameFileAsWrittenWhole) {
    std::vector<float> sound(2 * 48000 + 6);
    for (size_t i = 0; i < sound.size(); ++i) sound[i] = std::sin(0.01f * static_cast<float>(i));
    const auto dir = ScratchDir();
    std::string error;
    ASSERT_TRUE(
        WriteWav((dir / "whole.wav").string(), sound, 2, 48000, WavSamples::Float32, &error))
        << error;
    WavWriter pieces;
    ASSERT_TRUE(pieces.Open((dir / "pieces.wav").string(), "--record-sound", &error)) << error;
    pieces.Begin(2, 48000, WavSamples::Float32);
    // The lengths run 1, 5, 17, 53, 161, 485, 1457, 372 and so on, from 1 to 4002 and never 0, so
    // the loop ends. Odd lengths split stereo frames between two writes. The old step is added to
    // the position before the next one is worked out.
    for (size_t at = 0, step = 1; at < sound.size(); at += step, step = step * 3 % 4001 + 2) {
        const size_t n = std::min(step, sound.size() - at);
        ASSERT_TRUE(pieces.Write(sound.data() + at, n));
    }
    ASSERT_TRUE(pieces.Finish(&error)) << error;
    const std::string whole = Bytes(dir / "whole.wav");
    EXPECT_EQ(Bytes(dir / "pieces.wav"), whole);
    // The 44-byte header counts 36 of its own bytes in the RIFF size, as the first 8 are left out.
    // Here 96006 samples make 384024 data bytes and a RIFF size of 384060.
    EXPECT_EQ(At32(whole, 4), 36 + sound.size() * 4) << "the RIFF size";
    EXPECT_EQ(At32(whole, 40), sound.size() * 4) << "the data size";
    WavData back;
    ASSERT_TRUE(ReadWav((dir / "pieces.wav").string(), &back, &error)) << error;
    // Exact equality holds because 32-bit float samples are stored without conversion.
    EXPECT_EQ(back.samples, sound);
    EXPECT_EQ(back.sampleRate, 48000);
    EXPECT_EQ(back.channels, 2);
}

TEST(WavWriter, SixteenBitSamplesAreClampedToFullScale) {
    const float inf = std::numeric_limits<float>::infinity();
    // Full scale is 32767 on both sides, and values are rounded, not cut: 0.5 gives 16383.5 and so
    // 16384, -0.25 gives -8191.75 and so -8192. Huge and infinite values must be clamped before
    // the conversion, which C++ leaves undefined out of range, and NaN becomes silence.
    const struct {
        float sample;
        int16_t written;
    } cases[] = {
        {0.0f, 0},      {0.5f, 16384}, {1.0f, 32767},   {1.5f, 32767},
        {1e30f, 32767}, {inf, 32767},  {-1.0f, -32767}, {-1.5f, -32767},
        {-inf, -32767}, {NAN, 0},      {-0.25f, -8192},
    };
    std::vector<float> samples;
    for (const auto& c : cases) samples.push_back(c.sample);
    const auto file = ScratchDir() / "clamped.wav";
    std::string error;
    ASSERT_TRUE(WriteWav(file.string(), samples, 1, 22050, WavSamples::Pcm16, &error)) << error;
    const std::string bytes = Bytes(file);
    // Eleven mono samples give 44 + 22 = 66 bytes. This is an ASSERT because the loop below copies
    // from these offsets.
    ASSERT_EQ(bytes.size(), 44 + 2 * samples.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        int16_t written = 0;
        std::memcpy(&written, bytes.data() + 44 + 2 * i, 2);
        EXPECT_EQ(written, cases[i].written) << cases[i].sample;
    }
}

TEST(WavWriter, AFullFileTakesNoMoreAndKeepsItsSizesRight) {
    // What 32-bit sizes count, in whole frames: 4 GiB less the header's 36 bytes.
    EXPECT_EQ(WavWriter::MaxDataBytes(2, WavSamples::Float32), 4294967256u);
    // 4294967295 - 36 leaves 4294967259 bytes, rounded down to a whole frame: 2 bytes here, 8 for
    // stereo float, 4 for stereo 16-bit.
    EXPECT_EQ(WavWriter::MaxDataBytes(1, WavSamples::Pcm16), 4294967258u);
    EXPECT_EQ(WavWriter::MaxDataBytes(2, WavSamples::Pcm16), 4294967256u);
    EXPECT_LE(36 + WavWriter::MaxDataBytes(1, WavSamples::Float32), uint64_t{UINT32_MAX});

    // The same with a small limit: five stereo frames.
    const auto file = ScratchDir() / "full.wav";
    WavWriter w;
    std::string error;
    ASSERT_TRUE(w.Open(file.string(), "--record-sound", &error)) << error;
    // The limit is 43 bytes; the last 3 cannot hold an 8-byte frame, so 40 is what counts.
    w.Begin(2, 48000, WavSamples::Float32, 5 * 8 + 3);
    const std::vector<float> frames(14, 0.25f);  // seven frames
    EXPECT_TRUE(w.Write(frames.data(), 6));
    // Three frames (24 bytes) are in already. Of these four only two fit, and those are kept
    // although the call returns false: 24 + 16 = 40.
    EXPECT_FALSE(w.Write(frames.data(), 8)) << "past the limit";
    EXPECT_TRUE(w.full());
    EXPECT_FALSE(w.Write(frames.data(), 2));
    EXPECT_EQ(w.dataBytes(), 40u) << "whole frames only";
    ASSERT_TRUE(w.Finish(&error)) << error;
    const std::string bytes = Bytes(file);
    EXPECT_EQ(bytes.size(), 84u);
    EXPECT_EQ(At32(bytes, 4), 76u);
    EXPECT_EQ(At32(bytes, 40), 40u);
}

TEST(OutputFile, AFileNeverWrittenIsRemovedAndAnOldOneKeptUntilTheFirstWrite) {
    const auto dir = ScratchDir();
    std::string error;
    {
        // The inner scope ends the object's life with nothing written, which is what removes the
        // file it created.
        OutputFile never;
        ASSERT_TRUE(never.Open((dir / "new.json").string(), "--dump", false, &error)) << error;
        EXPECT_TRUE(std::filesystem::exists(dir / "new.json"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "new.json")) << "a run refused later leaves none";

    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // file is opened again.
    std::ofstream(dir / "old.json") << "an older, longer output";
    {
        OutputFile kept;
        ASSERT_TRUE(kept.Open((dir / "old.json").string(), "--dump", false, &error)) << error;
    }
    EXPECT_EQ(Bytes(dir / "old.json"), "an older, longer output") << "not made here: kept";
    OutputFile replaced;
    ASSERT_TRUE(replaced.Open((dir / "old.json").string(), "--dump", false, &error)) << error;
    // The new text is shorter than the old, so any tail left of the old contents would show in the
    // comparison below.
    EXPECT_TRUE(replaced.Replace("new"));
    EXPECT_TRUE(replaced.Close());
    EXPECT_EQ(Bytes(dir / "old.json"), "new");
}

}  // namespace
}  // namespace hk
