#pragma once
// Wave input and output for voice, over ALSA: PCM of 8000 samples per second, 16 bits, one channel,
// moved in blocks of 60 ms (960 bytes). The recorder reads blocks on a thread of its own and hands
// each full block to its sink; the player writes the blocks it is given from a thread of its own and
// keeps at most a few queued, dropping the rest, so that a burst never adds latency. Both use the
// device named at construction, "default" unless the user's ALSA configuration says otherwise.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

constexpr int kWaveSampleRate = 8000;
constexpr int kWaveBlockSamples = 480;                    // 60 ms
constexpr int kWaveBlockBytes = kWaveBlockSamples * 2;    // 16-bit mono
constexpr int kWaveMaxQueuedBlocks = 10;                  // beyond them a block is dropped

using WaveBlockSink = std::function<void(const std::int16_t* samples, int count)>;

class WaveRecorder {
public:
    virtual ~WaveRecorder() = default;
    // Opens the device and starts reading; sink runs on the recorder's thread once per block. False
    // with *error set (a line for the user) when the device cannot be opened.
    virtual bool Open(WaveBlockSink sink, std::string* error) = 0;
    // Stops reading and closes the device; no block reaches the sink after it returns.
    virtual void Close() = 0;
};

class WavePlayer {
public:
    virtual ~WavePlayer() = default;
    virtual bool Open(std::string* error) = 0;
    // Queues one block of kWaveBlockSamples samples; false when the device is not open. A block that
    // finds kWaveMaxQueuedBlocks waiting is dropped.
    virtual bool Play(const std::int16_t* samples, int count) = 0;
    // Stops playing at once (what is queued is dropped) and closes the device.
    virtual void Close() = 0;
};

std::unique_ptr<WaveRecorder> MakeAlsaRecorder(const std::string& device = "default");
std::unique_ptr<WavePlayer> MakeAlsaPlayer(const std::string& device = "default");

// True when the device opens for capture and for playback.
bool HasWaveDevices(const std::string& device = "default");
