#pragma once
// Sound output for the program's notifications, over ALSA: whether the system has a sound device,
// playing a WAV sound (RIFF, PCM of 8 or 16 bits) to its end, playing a WAV file in the background
// (a new sound replaces the one still playing) and a short beep. The device is opened once and kept;
// without one every call fails quietly, the open is tried again at most once a minute (or after
// RetrySoundDevice) and the program goes on silently. Tests install a fake output (SetSoundOutput).
#include <cstdint>
#include <string>
#include <string_view>

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    virtual bool HasDevice() = 0;
    // Blocks until the sound has played; false when nothing could be played.
    virtual bool PlayWave(std::string_view wav) = 0;
    // Reads and checks the file, then plays it on a thread of its own; false when the file is missing
    // or no playable WAV sound.
    virtual bool PlayWaveFile(const std::string& path) = 0;
    virtual bool Beep() = 0;
    // True while a failed device waits for its next try (any thread): whatever is played now is silent.
    virtual bool IsResting() { return false; }
};

// The output in use: ALSA unless a test installed another. Null restores ALSA.
SoundOutput& CurrentSoundOutput();
void SetSoundOutput(SoundOutput* output);

bool HasSoundDevice();

// Lets the next sound try a device that failed without waiting for the minute (the settings changed).
void RetrySoundDevice();

// The format and the samples of a WAV sound; false when it is not PCM of 8 or 16 bits in a RIFF file.
struct WaveFormat {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::string_view samples;  // whole frames only
};
bool ParseWave(std::string_view wav, WaveFormat* format);

// One of the program's own sounds (res/sounds/<name>.wav); empty when there is none of that name.
std::string BuiltInSound(const std::string& name);
