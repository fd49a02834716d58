// Listen to the siege's synthesised sounds: plays them through the sound device one after the
// other, or writes them as 16-bit wave files to listen to elsewhere.
//
//   example_sound_gallery                    every sound, on the default device
//   example_sound_gallery calm ui-click      only the named ones (it lists them all)
//   example_sound_gallery --write DIR        every sound as DIR/<name>.wav

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_openal.h"
#include "platform/audio/sound_bank.h"
#include "platform/audio/wav.h"
#include "siege/sound/siege_sounds.h"

namespace {

std::vector<hk::AudioClipRef> Everything(hk::SoundBank& bank) {
    std::vector<hk::AudioClipRef> clips;
    for (const std::string& name : bank.names()) {
        clips.push_back(bank.Find(name));
        clips.back()->Samples();  // made now, so the line below says how long they all took
    }
    return clips;
}

}  // namespace

int main(int argc, char** argv) {
    hk::siege::UseSiegeSounds();
    hk::SoundBank& bank = hk::SoundBank::Shared();
    const std::vector<hk::AudioClipRef> everything = Everything(bank);
    std::printf("synthesised in %.3f s:", bank.synthesisSeconds());
    for (const auto& clip : everything) std::printf(" %s", clip->name.c_str());
    std::printf("\n");

    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--write") {
        std::filesystem::create_directories(args[1]);
        for (const auto& clip : everything) {
            const auto path = std::filesystem::path(args[1]) / (clip->name + ".wav");
            std::string error;
            // 16-bit samples, clamped to full scale (a few recipes peak above it on their own).
            if (!hk::WriteWav(path.string(), clip->Samples(), clip->channels, clip->sampleRate,
                              hk::WavSamples::Pcm16, &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            std::printf("wrote %s\n", path.c_str());
        }
        return 0;
    }

    std::vector<hk::AudioClipRef> playlist;
    for (const std::string& name : args)
        if (hk::AudioClipRef clip = bank.Find(name)) playlist.push_back(clip);
    if (args.empty()) playlist = everything;

    std::unique_ptr<hk::OpenAlBackend> speaker = hk::OpenAlBackend::Open();
    if (!speaker) return 1;
    const auto voice = speaker->CreateVoice();
    for (const auto& clip : playlist) {
        std::printf("playing %s (%.2f s)\n", clip->name.c_str(), clip->length);
        speaker->Play(voice, clip, 0.0f);
        speaker->FlushPlays();
        while (speaker->IsPlaying(voice)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            speaker->Advance(0.02f);
        }
    }
    return 0;
}
