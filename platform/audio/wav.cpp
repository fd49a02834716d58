/*
 * Streams interleaved float samples into a RIFF/WAVE file and parses such files back into floats.
 * The writer expects Open, then Begin, then any number of Write calls, then Finish. Write reserves
 * the header's space ahead of the first sample and gathers bytes in pending_, which Flush appends
 * to the file; Finish fills in the sizes once dataBytes_ is final. A failed truncate or append
 * sticks in failed_ and surfaces as Finish's error. ReadWav shares no state with the writer: it
 * loads the whole file and walks its chunks.
 */
#include "platform/audio/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/core/text_format.h"

namespace hk {

namespace {

void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}
// The caller checks that four bytes exist at `at`. Going through unsigned char keeps a byte such
// as 0xff from sign-extending over the higher bits.
uint32_t Get32(const std::vector<char>& b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + static_cast<size_t>(i)]))
             << (8 * i);
    return v;
}
uint16_t Get16(const std::vector<char>& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                                 (static_cast<unsigned char>(b[at + 1]) << 8));
}

}  // namespace

// ---- Writing ----

namespace {
// 12 bytes of RIFF preamble, 24 of format chunk and 8 of data chunk heading; the header built in
// Finish must have exactly this length.
constexpr uint64_t kHeaderBytes = 44;
// Bytes gathered before a write: a few frames of a run's sound each.
constexpr size_t kWriteBytes = 1 << 16;

int SampleBytes(WavSamples format) {
    return format == WavSamples::Float32 ? 4 : 2;
}

// Scaling by 32767 keeps both ends in range: 1.0 gives 32767, -1.0 gives -32767, and 0.5 gives
// 16384 because lround rounds halves away from zero.
int16_t Pcm16(float s) {
    if (!(s == s)) return 0;  // NaN: silence
    return static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
}
}  // namespace

uint64_t WavWriter::MaxDataBytes(int channels, WavSamples format) {
    // Both the RIFF size (36 + data) and the data size are 32 bits.
    const auto frame = static_cast<uint64_t>(channels * SampleBytes(format));
    // Dividing and multiplying back drops a partial frame: for stereo floats 4294967259 becomes
    // 4294967256, a multiple of 8. `channels` must be at least 1 here, or the division is by zero;
    // Begin clamps it before calling.
    return (uint64_t{UINT32_MAX} - (kHeaderBytes - 8)) / frame * frame;
}

bool WavWriter::Open(const std::string& path, std::string_view flag, std::string* error) {
    return file_.Open(path, flag, false, error);
}

void WavWriter::Begin(int channels, int sampleRate, WavSamples format, uint64_t maxDataBytes) {
    channels_ = std::max(channels, 1);
    sampleRate_ = sampleRate;
    format_ = format;
    const uint64_t most = MaxDataBytes(channels_, format_);
    maxDataBytes_ = maxDataBytes > 0 ? std::min(maxDataBytes, most) : most;
    begun_ = true;
}

bool WavWriter::Write(const float* samples, size_t count) {
    if (!begun_ || failed_) return false;
    if (!started_) {
        // The file is emptied with the first sound, so a run refused before it leaves none;
        // the header's place is kept, its sizes go in at the end.
        started_ = true;
        failed_ = !file_.Truncate();
        pending_.assign(kHeaderBytes, 0);
    }
    const auto sampleBytes = static_cast<uint64_t>(SampleBytes(format_));
    const uint64_t frameBytes = sampleBytes * static_cast<uint64_t>(channels_);
    // Whole frames only, up to what the header can count.
    const uint64_t room = (maxDataBytes_ - dataBytes_) / frameBytes * frameBytes / sampleBytes;
    // With a 20-byte limit, stereo floats and 8 bytes already taken, room is 12 / 8 * 8 / 4 = 2
    // samples; what does not fit is dropped and full_ is set below.
    const size_t taken = static_cast<size_t>(std::min<uint64_t>(count, room));
    const size_t takenBytes = taken * static_cast<size_t>(sampleBytes);
    const size_t at = pending_.size();
    pending_.resize(at + takenBytes);
    char* out = pending_.data() + at;
    if (taken == 0) {
        // nothing to copy
    } else if (format_ == WavSamples::Float32) {
        std::memcpy(out, samples, takenBytes);
    } else {
        for (size_t i = 0; i < taken; ++i) {
            const auto v = static_cast<uint16_t>(Pcm16(samples[i]));
            out[2 * i] = static_cast<char>(v & 0xff);
            out[2 * i + 1] = static_cast<char>(v >> 8);
        }
    }
    // A failed flush returns before dataBytes_ grows; otherwise the count includes samples still
    // waiting in pending_.
    if (pending_.size() >= kWriteBytes && !Flush()) return false;
    dataBytes_ += taken * sampleBytes;
    if (taken < count) full_ = true;
    return !full_;
}

bool WavWriter::Flush() {
    if (!failed_ && !pending_.empty()) failed_ = !file_.Append(pending_.data(), pending_.size());
    // Emptied in either case: after a success the same bytes must not be appended twice.
    pending_.clear();
    return !failed_;
}

bool WavWriter::Finish(std::string* error) {
    const std::string name = EscapedText(file_.path(), kQuotedPathLimit);
    if (!begun_) Begin(channels_, sampleRate_, format_);
    // An empty Write still reserves the header, so a recording without samples ends as a bare
    // 44-byte header.
    if (!started_) Write(nullptr, 0);
    std::string header;
    // Begin caps the data at MaxDataBytes, so neither this cast nor 36 + data below can overflow
    // 32 bits.
    const auto data = static_cast<uint32_t>(dataBytes_);
    const auto sampleBytes = static_cast<uint32_t>(SampleBytes(format_));
    const auto channels = static_cast<uint32_t>(channels_);
    header += "RIFF";
    Put32(header, 36 + data);
    header += "WAVEfmt ";
    Put32(header, 16);
    Put16(header, format_ == WavSamples::Float32 ? 3 : 1);  // IEEE float, or PCM
    Put16(header, static_cast<uint16_t>(channels));
    Put32(header, static_cast<uint32_t>(sampleRate_));
    Put32(header, static_cast<uint32_t>(sampleRate_) * channels * sampleBytes);
    Put16(header, static_cast<uint16_t>(channels * sampleBytes));
    Put16(header, static_cast<uint16_t>(8 * sampleBytes));
    header += "data";
    Put32(header, data);
    // Flush comes first because a short recording, zeroed header included, may still be wholly in
    // pending_; the real header then overwrites those first 44 bytes.
    const bool written = Flush() && file_.WriteAt(0, header.data(), header.size());
    const std::string why = file_.why();
    const bool closed = file_.Close();
    if (!written || !closed) {
        *error = name + ": the sound could not be written (" + why + ")";
        return false;
    }
    return true;
}

bool WriteWav(const std::string& path, const std::vector<float>& samples, int channels,
              int sampleRate, WavSamples format, std::string* error) {
    WavWriter writer;
    if (!writer.Open(path, "wave file", error)) return false;
    writer.Begin(channels, sampleRate, format);
    // The result can be ignored: a full file shows in full(), and a failed write makes Finish
    // fail.
    writer.Write(samples.data(), samples.size());
    if (writer.full()) {
        std::string ignored;
        writer.Finish(&ignored);
        *error = EscapedText(path, kQuotedPathLimit) + ": too much sound for one wave file";
        return false;
    }
    return writer.Finish(error);
}

// ---- Reading ----

bool ReadWav(const std::string& path, WavData* out, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = path + ": no such file";
        return false;
    }
    const std::vector<char> b((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        *error = path + ": not a wave file";
        return false;
    }
    int format = 0, bits = 0;
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = Get32(b, at + 4);
        const size_t body = at + 8;
        // A chunk claiming more bytes than the file holds ends the search, which keeps the reads
        // below inside the buffer.
        if (body + size > b.size()) break;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
            format = Get16(b, body);
            // These go straight into *out, so a later failure can leave it partly changed.
            out->channels = Get16(b, body + 2);
            out->sampleRate = static_cast<int>(Get32(b, body + 4));
            bits = Get16(b, body + 14);
            haveFormat = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0 && haveFormat) {
            out->samples.clear();
            if (format == 3 && bits == 32) {
                out->samples.resize(size / 4);
                std::memcpy(out->samples.data(), b.data() + body, out->samples.size() * 4);
            } else if (format == 1 && bits == 16) {
                // The bound drops an odd last byte. Dividing by 32768 maps -32768 to exactly -1
                // and 32767 to just under 1.
                for (size_t i = 0; i + 1 < size; i += 2) {
                    out->samples.push_back(
                        static_cast<float>(static_cast<int16_t>(Get16(b, body + i))) / 32768.0f);
                }
            } else {
                *error = path + ": only 16-bit and float wave files are read";
                return false;
            }
            if (out->channels < 1 || out->sampleRate < 1) break;
            return true;
        }
        // Chunks are padded to even length: a 5-byte body at 20 puts the next chunk at 26.
        at = body + size + (size & 1);
    }
    *error = path + ": a wave file without sound in it";
    return false;
}

}  // namespace hk
