#pragma once
// A sound output that is there or not, as the test says, and plays nothing.
#include "platform/sound_output.h"

class FakeSoundDevice : public SoundOutput {
public:
    bool HasDevice() override { return present; }
    bool PlayWave(std::string_view) override { return present; }
    bool PlayWaveFile(const std::string&) override { return present; }
    bool Beep() override { return present; }
    bool present = true;
};
