/*
 * Writes samples as a 32-bit float wave file and reads float or 16-bit files back into floats. The
 * writer builds the whole file in memory and stores it in one go. The reader loads the whole file
 * and walks its chunks until a data chunk follows a format chunk. Both report failure by returning
 * false with a message in *error, so error must point to a string.
 */
#include "platform/audio/wav.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace hk {

namespace {

// Lowest byte first whatever the host's byte order: 0x12345678 goes out as 78 56 34 12.
void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}
uint32_t Get32(const std::vector<char>& b, size_t at) {
    uint32_t v = 0;
    // Plain char may be signed; without the cast to unsigned char a byte such as 0xFF would spread
    // ones over the higher bits.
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

bool WriteWav(const std::string& path, const std::vector<float>& samples, int channels,
              int sampleRate, std::string* error) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * sizeof(float));
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // Counts everything after this field: 36 more header bytes, then the samples.
    Put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 3);  // IEEE float
    Put16(out, static_cast<uint16_t>(channels));
    Put32(out, static_cast<uint32_t>(sampleRate));
    Put32(out, static_cast<uint32_t>(sampleRate * channels) * sizeof(float));
    // Bytes per frame, all channels together: 4 for mono, 8 for stereo.
    Put16(out, static_cast<uint16_t>(channels * static_cast<int>(sizeof(float))));
    Put16(out, 32);
    out += "data";
    Put32(out, dataBytes);
    const size_t at = out.size();
    out.resize(at + dataBytes);
    std::memcpy(out.data() + at, samples.data(), dataBytes);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // Pushes out buffered bytes so that the one test below catches a failed open, write or flush.
    file.flush();
    if (!file) {
        *error = path + ": the sound could not be written";
        return false;
    }
    return true;
}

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
        // A chunk that claims more bytes than the file has ends the search, so the reads below
        // stay inside b.
        if (body + size > b.size()) break;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
            format = Get16(b, body);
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
                // An odd last byte is dropped. Dividing by 32768 maps -32768 to -1 and 16384 to
                // 0.5.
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
        // Chunks start on even offsets, so an odd size is followed by a padding byte: a body at 20
        // with size 5 puts the next chunk at 26.
        at = body + size + (size & 1);
    }
    *error = path + ": a wave file without sound in it";
    return false;
}

}  // namespace hk
