/*
 * Stands in for real sound hardware so that a test can drive recording and playback by hand. The
 * constructor builds a recorder and a player, passes their ownership to devices and keeps raw
 * pointers for looking inside. Blocks given to Capture go to the sink set by Open, and samples
 * given to Play pile up for Played to count. Both devices lock the one mutex held here, so this
 * object must outlive whatever takes devices over.
 */
#pragma once
// Sound devices for the voice tests: a recorder whose blocks the test hands in, and a player that
// keeps what it is given.
#include "platform/wave_device.h"
#include "transfer/voice_chat.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct FakeDevices {
    struct Recorder : WaveRecorder {
        bool Open(WaveBlockSink s, std::string*) override
        {
            std::lock_guard<std::mutex> lock(*mutex);
            sink = std::move(s);
            return true;
        }
        void Close() override
        {
            std::lock_guard<std::mutex> lock(*mutex);
            sink = nullptr;
        }
        std::mutex* mutex;
        WaveBlockSink sink;
    };
    struct Player : WavePlayer {
        bool Open(std::string* error) override
        {
            if (fail) *error = "无法打开放音设备";
            std::lock_guard<std::mutex> lock(*mutex);
            open = !fail;
            return open;
        }
        bool Play(const std::int16_t* samples, int count) override
        {
            std::lock_guard<std::mutex> lock(*mutex);
            if (!open) return false;
            played.insert(played.end(), samples, samples + count);
            return true;
        }
        bool PlayStandIn(const std::int16_t* samples, int count) override
        {
            if (!Play(samples, count)) return false;
            std::lock_guard<std::mutex> lock(*mutex);
            ++standIns;
            return true;
        }
        void SetStarving(WaveStarving s) override { starving = std::move(s); }
        void Close() override
        {
            std::lock_guard<std::mutex> lock(*mutex);
            open = false;
        }
        std::mutex* mutex;
        bool open = false, fail = false;
        std::vector<std::int16_t> played;
        int standIns = 0;
        WaveStarving starving;  // the device running dry, as the player's thread would say
    };

    FakeDevices()
    {
        auto r = std::make_unique<Recorder>();
        auto p = std::make_unique<Player>();
        r->mutex = p->mutex = &mutex;
        recorder = r.get();
        player = p.get();
        devices.recorder = std::move(r);
        devices.player = std::move(p);
    }
    // Hands the recorder's sink a block, as its thread would; false when it is closed.
    bool Capture(const std::vector<std::int16_t>& block)
    {
        // The sink runs with the mutex held, so it must not call Play or Close on these devices
        // from the same thread: that would deadlock.
        std::lock_guard<std::mutex> lock(mutex);
        if (!recorder->sink) return false;
        recorder->sink(block.data(), static_cast<int>(block.size()));
        return true;
    }
    std::size_t Played()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return player->played.size();
    }

    std::mutex mutex;
    Recorder* recorder;
    Player* player;
    VoiceDevices devices;
};

