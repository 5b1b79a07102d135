#pragma once
// Wave input and output for voice, over ALSA: PCM of 8000 samples per second, 16 bits, one channel,
// moved in blocks of 60 ms (960 bytes). The recorder reads blocks on a thread of its own and hands
// each full block to its sink; the player writes the blocks it is given from a thread of its own and
// keeps at most a few queued, dropping the rest, so that a burst never adds latency; on a device with
// a clock it holds a short lead of sound in the device and says when the device is about to run dry. Both use the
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
// Called on the player's thread while no block waits and the device is about to run dry (dry false:
// it may Play a block that stands in for one that has not come) or holds nothing (dry true: the
// silence is heard already, and whatever has come should play at once).
using WaveStarving = std::function<void(bool dry)>;

// The periods asked of the devices: the recorder hands a block on within one capture period of its
// last sample, and the player's view of what the device holds is as fine as one playback period.
constexpr int kWaveCapturePeriodMs = 10;
constexpr int kWavePlaybackPeriodMs = 10;

// How the player keeps a device with a clock of its own fed, from what the device still holds
// (samples not yet heard) when a block comes. The lead follows the jitter the link shows instead of
// covering the worst case from the start: a block that finds the device empty (the start, or after
// an outage) goes behind kWaveLeadSamples of silence; a block that finds less than kWaveNearlyLate
// came close to being made up, so silence ahead of it raises what it finds to kWaveLowWater +
// kWaveSlack, and the blocks after it keep that lead. Over each kWaveTrimBlocks (the first round
// after the lead, kWaveFirstTrimBlocks, so that a lead that came in late is soon undone) the least a
// block found is watched: what lay above kWaveLowWater + kWaveSlack even for the latest block is cut
// from the start of the next block (half a block at most). A block that finds more than kWaveMostQueued
// (blocks came early, or the clocks drift) is dropped. Made-up blocks (stand-ins) say nothing of the
// link and neither raise nor measure the lead. Below kWaveLowWater with nothing to write the device
// is starving.
constexpr int kWaveLeadSamples = 240;  // 30 ms
constexpr int kWaveLowWater = 80;      // 10 ms
constexpr int kWaveNearlyLate = 96;    // 12 ms
constexpr int kWaveSlack = 120;        // 15 ms
constexpr int kWaveMostQueued = 1240;  // 155 ms: what the earliest block finds when the jitter is 130 ms
constexpr int kWaveTrimBlocks = 16;
constexpr int kWaveFirstTrimBlocks = 8;

class WavePacer {
public:
    struct Step {
        bool drop = false;
        int silence = 0;  // samples to write ahead of the block
        int cut = 0;      // samples to leave out at the block's start
    };
    Step Before(long queuedSamples, bool standIn = false);

private:
    long m_least = -1;  // over the blocks of this round
    int m_blocks = 0;
    bool m_firstRound = true;
};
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
    // As Play, for made-up sound that stands in for a block that has not come: a clocked player
    // learns nothing of the link's jitter from it.
    virtual bool PlayStandIn(const std::int16_t* samples, int count) { return Play(samples, count); }
    // Stops playing at once (what is queued is dropped) and closes the device.
    virtual void Close() = 0;
    // Set before Open; a player without a clock to watch never calls it.
    virtual void SetStarving(WaveStarving starving) { (void)starving; }
};

std::unique_ptr<WaveRecorder> MakeAlsaRecorder(const std::string& device = "default");
std::unique_ptr<WavePlayer> MakeAlsaPlayer(const std::string& device = "default");

// True when the device opens for capture and for playback.
bool HasWaveDevices(const std::string& device = "default");
