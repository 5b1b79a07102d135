#include "platform/sound_device_retry.h"
#include "platform/sound_output.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string Little(std::uint32_t value, int size)
{
    std::string bytes;
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A RIFF file with a format chunk (PCM unless told) and a data chunk that claims dataSize bytes.
std::string Wave(int channels, int rate, int bits, const std::string& samples, int format = 1, int dataSize = -1)
{
    const std::string fmt = Little(static_cast<std::uint32_t>(format), 2) + Little(static_cast<std::uint32_t>(channels), 2) +
                            Little(static_cast<std::uint32_t>(rate), 4) + Little(static_cast<std::uint32_t>(rate * channels * bits / 8), 4) +
                            Little(static_cast<std::uint32_t>(channels * bits / 8), 2) + Little(static_cast<std::uint32_t>(bits), 2);
    const std::string body = "WAVE" + std::string("LIST") + Little(3, 4) + "abc" + std::string(1, '\0') + "fmt " +
                             Little(16, 4) + fmt + "data" +
                             Little(static_cast<std::uint32_t>(dataSize < 0 ? samples.size() : dataSize), 4) + samples;
    return "RIFF" + Little(static_cast<std::uint32_t>(body.size()), 4) + body;
}

struct WaveCase {
    const char* name;
    std::string wav;
    bool accepted;
    std::size_t sampleBytes;
};

TEST(ParseWave, TakesPcmOf8Or16BitsAndRefusesTheRest)
{
    const WaveCase cases[] = {
        {"16-bit stereo, after a chunk of odd length", Wave(2, 44100, 16, std::string(16, 'x')), true, 16},
        {"8-bit mono", Wave(1, 8000, 8, "abc"), true, 3},
        {"a cut-off data chunk plays whole frames of what is there", Wave(1, 8000, 16, "abcde", 1, 4000), true, 4},
        {"compressed samples", Wave(1, 8000, 16, "abcd", 2), false, 0},
        {"24-bit samples", Wave(1, 8000, 24, "abcdef"), false, 0},
        {"no samples", Wave(1, 8000, 16, ""), false, 0},
        {"not a RIFF file", "RIFX" + Wave(1, 8000, 16, "abcd").substr(4), false, 0},
        {"cut inside the header", Wave(1, 8000, 16, "abcd").substr(0, 30), false, 0},
    };
    for (const WaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        WaveFormat format;
        EXPECT_EQ(ParseWave(c.wav, &format), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(format.samples.size(), c.sampleBytes);
        }
    }
}

TEST(ParseWave, TheProgramsOwnSoundsArePlayable)
{
    for (const char* name : {"message", "group"}) {
        WaveFormat format;
        EXPECT_TRUE(ParseWave(BuiltInSound(name), &format)) << name;
        EXPECT_EQ(format.sampleRate, 22050);
    }
    EXPECT_TRUE(BuiltInSound("none").empty());
}

// A machine without sound tries its device once a minute, not once per message; a saved change of
// the settings lets the next sound try at once.
TEST(SoundDeviceRetry, AFailedDeviceWaitsAMinuteOrForTheSettings)
{
    using namespace std::chrono_literals;
    const SoundDeviceRetry::Clock::time_point t0{};
    SoundDeviceRetry retry;
    EXPECT_TRUE(retry.MayTry(t0));
    EXPECT_FALSE(retry.Resting(t0));
    retry.Failed(t0);
    EXPECT_FALSE(retry.MayTry(t0 + 1ms));
    EXPECT_TRUE(retry.Resting(t0 + 59s));
    EXPECT_FALSE(retry.MayTry(t0 + 59s));
    EXPECT_FALSE(retry.Resting(t0 + 60s));
    EXPECT_TRUE(retry.MayTry(t0 + 60s));

    retry.Failed(t0 + 60s);
    retry.AllowRetry();
    EXPECT_FALSE(retry.Resting(t0 + 61s)) << "asking does not use up the retry";
    EXPECT_TRUE(retry.MayTry(t0 + 61s));
    EXPECT_TRUE(retry.Resting(t0 + 62s));
    EXPECT_FALSE(retry.MayTry(t0 + 62s)) << "the settings allow one try";

    retry.Opened();
    EXPECT_TRUE(retry.MayTry(t0 + 63s));
}

int g_soundLibraryLines = 0;

void CountSoundLibraryLine(const char*, int, const char*, int, const char*, ...)
{
    ++g_soundLibraryLines;
}

// Any host's voice request asks whether there is a sound device: many questions probe the devices
// once, not once each (on a machine without sound each probe costs lines of the sound library; with
// a device, an open of it); a saved change of the settings lets the next question probe again.
TEST(HasSoundDevice, ManyQuestionsProbeTheDevicesOnce)
{
    snd_lib_error_set_handler(CountSoundLibraryLine);
    RetrySoundDevice();
    const bool present = HasSoundDevice();
    const int afterOne = g_soundLibraryLines;
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(HasSoundDevice(), present);
    EXPECT_EQ(g_soundLibraryLines, afterOne);
    if (!present) {
        EXPECT_GT(afterOne, 0) << "a machine without sound: the probe's failure is told by the library";
        RetrySoundDevice();
        EXPECT_FALSE(HasSoundDevice());
        EXPECT_GT(g_soundLibraryLines, afterOne);
    }
    snd_lib_error_set_handler(nullptr);
    snd_config_update_free_global();  // a later test of this run reads its own configuration
}

}  // namespace
