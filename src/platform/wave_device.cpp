#include "platform/wave_device.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kBlockTime{kWaveBlockSamples * 1000 / kWaveSampleRate};
constexpr int kWaitMs = 100;                 // how soon a device thread notices that it must end
// Capture: short periods, so that a block is handed on as soon as it is spoken, in a buffer that
// outlasts a busy moment. Playback: room for the lead, a block and early ones (how much of it is used
// is the player's choice), with periods as short so that what the device holds is seen closely.
constexpr unsigned kCaptureBufferUs = 80000;
constexpr unsigned kPlaybackBufferUs = 240000;
constexpr auto kLevelCheck = std::chrono::milliseconds(5);  // how often an idle player looks at the device

// 16-bit mono at kWaveSampleRate in a buffer of bufferUs cut into periods of periodMs; the device is
// started by the caller. An error code of ALSA's, or 0.
int SetParams(snd_pcm_t* pcm, unsigned bufferUs, unsigned periodMs)
{
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    unsigned rate = kWaveSampleRate, buffer = bufferUs, period = periodMs * 1000;
    int result = snd_pcm_hw_params_any(pcm, hw);
    if (result >= 0) result = snd_pcm_hw_params_set_rate_resample(pcm, hw, 1);
    if (result >= 0) result = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (result >= 0) result = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE);
    if (result >= 0) result = snd_pcm_hw_params_set_channels(pcm, hw, 1);
    if (result >= 0) result = snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr);
    if (result >= 0 && rate != kWaveSampleRate) result = -EINVAL;
    if (result >= 0) result = snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &buffer, nullptr);
    if (result >= 0) result = snd_pcm_hw_params_set_period_time_near(pcm, hw, &period, nullptr);
    if (result >= 0) result = snd_pcm_hw_params(pcm, hw);
    if (result < 0) return result;

    snd_pcm_uframes_t bufferFrames = 0, periodFrames = 0;
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    result = snd_pcm_get_params(pcm, &bufferFrames, &periodFrames);
    if (result >= 0) result = snd_pcm_sw_params_current(pcm, sw);
    // A start threshold no write reaches: the player starts the device itself, once its lead is in.
    if (result >= 0) result = snd_pcm_sw_params_set_start_threshold(pcm, sw, bufferFrames);
    if (result >= 0) result = snd_pcm_sw_params_set_avail_min(pcm, sw, periodFrames);
    if (result >= 0) result = snd_pcm_sw_params(pcm, sw);
    return result;
}

snd_pcm_t* OpenPcm(const std::string& device, snd_pcm_stream_t stream, std::string* error)
{
    const bool capture = stream == SND_PCM_STREAM_CAPTURE;
    const char* what = capture ? "录音设备" : "放音设备";
    snd_pcm_t* pcm = nullptr;
    int result = snd_pcm_open(&pcm, device.c_str(), stream, SND_PCM_NONBLOCK);
    if (result >= 0) {
        result = capture ? SetParams(pcm, kCaptureBufferUs, kWaveCapturePeriodMs)
                         : SetParams(pcm, kPlaybackBufferUs, kWavePlaybackPeriodMs);
        if (result < 0) snd_pcm_close(pcm);
    }
    if (result < 0) {
        if (error != nullptr) *error = std::string("无法打开") + what + " " + device + ": " + snd_strerror(result);
        return nullptr;
    }
    return pcm;
}

// Drops what the device still holds, unplayed or unread, and closes it.
void ClosePcm(snd_pcm_t*& pcm)
{
    if (pcm == nullptr) return;
    snd_pcm_drop(pcm);
    snd_pcm_close(pcm);
    pcm = nullptr;
}

class AlsaRecorder : public WaveRecorder {
public:
    explicit AlsaRecorder(std::string device) : m_device(std::move(device)) {}
    ~AlsaRecorder() override { Close(); }

    bool Open(WaveBlockSink sink, std::string* error) override
    {
        Close();
        m_pcm = OpenPcm(m_device, SND_PCM_STREAM_CAPTURE, error);
        if (m_pcm == nullptr) return false;
        snd_pcm_start(m_pcm);
        m_stop = false;
        m_thread = std::thread(&AlsaRecorder::Read, this, std::move(sink));
        return true;
    }

    void Close() override
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        ClosePcm(m_pcm);
    }

private:
    void Read(WaveBlockSink sink)
    {
        std::vector<std::int16_t> block(kWaveBlockSamples);
        int filled = 0;
        // A device without a clock of its own (a file, the null device) would deliver at once: blocks
        // are handed on no faster than they are spoken.
        Clock::time_point due = Clock::now() + kBlockTime;
        while (!m_stop) {
            snd_pcm_wait(m_pcm, kWaitMs);
            snd_pcm_sframes_t read = snd_pcm_readi(m_pcm, block.data() + filled,
                                                   static_cast<snd_pcm_uframes_t>(kWaveBlockSamples - filled));
            if (read == -EAGAIN) continue;
            if (read < 0) {
                if (snd_pcm_recover(m_pcm, static_cast<int>(read), 1) < 0) return;  // the device went away
                snd_pcm_start(m_pcm);
                continue;
            }
            filled += static_cast<int>(read);
            if (filled < kWaveBlockSamples) continue;
            filled = 0;
            const Clock::time_point now = Clock::now();
            if (now < due) {
                std::this_thread::sleep_until(due);
                due += kBlockTime;
            } else {
                due = std::max(due + kBlockTime, now);  // a late device sets the pace anew
            }
            if (m_stop) return;
            sink(block.data(), kWaveBlockSamples);
        }
    }

    std::string m_device;
    snd_pcm_t* m_pcm = nullptr;
    std::atomic<bool> m_stop{true};
    std::thread m_thread;
};

class AlsaPlayer : public WavePlayer {
public:
    explicit AlsaPlayer(std::string device) : m_device(std::move(device)) {}
    ~AlsaPlayer() override { Close(); }

    void SetStarving(WaveStarving starving) override { m_starving = std::move(starving); }

    bool Open(std::string* error) override
    {
        Close();
        m_pcm = OpenPcm(m_device, SND_PCM_STREAM_PLAYBACK, error);
        if (m_pcm == nullptr) return false;
        m_pacer = WavePacer();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = false;
            m_queue.clear();
        }
        m_thread = std::thread(&AlsaPlayer::Write, this);
        return true;
    }

    bool Play(const std::int16_t* samples, int count) override { return Queue(samples, count, false); }
    bool PlayStandIn(const std::int16_t* samples, int count) override { return Queue(samples, count, true); }

    void Close() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            m_queue.clear();
        }
        m_queued.notify_all();
        if (m_thread.joinable()) m_thread.join();
        ClosePcm(m_pcm);
    }

private:
    struct Block {
        std::vector<std::int16_t> samples;
        bool standIn = false;
    };

    bool Queue(const std::int16_t* samples, int count, bool standIn)
    {
        if (count != kWaveBlockSamples) return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop) return false;
        if (static_cast<int>(m_queue.size()) >= kWaveMaxQueuedBlocks) return true;
        m_queue.push_back({{samples, samples + count}, standIn});
        m_queued.notify_one();
        return true;
    }

    void Write()
    {
        // A device that takes every block at once (a file, the null device) has no clock to keep a
        // lead in: blocks are written as they come, as the sound they carry plays nowhere.
        bool clocked = true;
        while (true) {
            Block block;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_queued.wait_for(lock, kLevelCheck, [this] { return m_stop || !m_queue.empty(); });
                if (m_stop) return;
                if (!m_queue.empty()) {
                    block = std::move(m_queue.front());
                    m_queue.pop_front();
                }
            }
            if (block.samples.empty()) {
                const long queued = Queued();
                if (clocked && queued < kWaveLowWater && m_starving) m_starving(queued == 0);
                continue;
            }
            // A device that ran dry starts anew as one not started yet, behind the lead.
            if (snd_pcm_state(m_pcm) == SND_PCM_STATE_XRUN) snd_pcm_prepare(m_pcm);
            const WavePacer::Step step = clocked ? m_pacer.Before(Queued(), block.standIn) : WavePacer::Step{};
            if (step.drop) continue;
            // A device not started yet gets its lead by starting that much later; one that runs
            // gets it as silence.
            const bool starting = snd_pcm_state(m_pcm) == SND_PCM_STATE_PREPARED;
            if (!starting && step.silence > 0 &&
                !WriteAll(std::vector<std::int16_t>(static_cast<std::size_t>(step.silence), 0)))
                return;
            if (!WriteAll(std::vector<std::int16_t>(block.samples.begin() + step.cut, block.samples.end()))) return;
            if (starting && snd_pcm_state(m_pcm) == SND_PCM_STATE_PREPARED) {
                std::this_thread::sleep_for(std::chrono::milliseconds(step.silence * 1000 / kWaveSampleRate));
                snd_pcm_start(m_pcm);
                if (clocked && Queued() < kWaveBlockSamples / 2) clocked = false;
            }
        }
    }

    // The samples written and not yet heard; 0 for a device that is not playing.
    long Queued()
    {
        if (snd_pcm_state(m_pcm) != SND_PCM_STATE_RUNNING) return 0;
        snd_pcm_sframes_t delay = 0;
        return snd_pcm_delay(m_pcm, &delay) < 0 || delay < 0 ? 0 : static_cast<long>(delay);
    }

    // False when the device went away.
    bool WriteAll(const std::vector<std::int16_t>& samples)
    {
        const int count = static_cast<int>(samples.size());
        int done = 0;
        while (done < count && !Stopping()) {
            snd_pcm_sframes_t written =
                snd_pcm_writei(m_pcm, samples.data() + done, static_cast<snd_pcm_uframes_t>(count - done));
            if (written == -EAGAIN) {
                snd_pcm_wait(m_pcm, kWaitMs);
                continue;
            }
            if (written < 0) {
                // An underrun (nothing arrived in time) restarts the device; a lost one ends playing.
                if (snd_pcm_recover(m_pcm, static_cast<int>(written), 1) < 0) return false;
                continue;
            }
            done += static_cast<int>(written);
        }
        return true;
    }

    bool Stopping()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stop;
    }

    std::string m_device;
    WaveStarving m_starving;
    WavePacer m_pacer;
    snd_pcm_t* m_pcm = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<Block> m_queue;
    bool m_stop = true;
    std::thread m_thread;
};

}  // namespace

std::unique_ptr<WaveRecorder> MakeAlsaRecorder(const std::string& device)
{
    return std::make_unique<AlsaRecorder>(device);
}

std::unique_ptr<WavePlayer> MakeAlsaPlayer(const std::string& device)
{
    return std::make_unique<AlsaPlayer>(device);
}

WavePacer::Step WavePacer::Before(long queuedSamples, bool standIn)
{
    constexpr long kTarget = kWaveLowWater + kWaveSlack;
    Step step;
    if (queuedSamples <= 0) {
        m_least = -1;
        m_blocks = 0;
        m_firstRound = true;
        step.silence = kWaveLeadSamples;
        return step;
    }
    if (queuedSamples > kWaveMostQueued) {
        step.drop = true;
        return step;
    }
    if (standIn) return step;
    if (queuedSamples < kWaveNearlyLate) step.silence = static_cast<int>(kTarget - queuedSamples);
    const long found = queuedSamples + step.silence;
    m_least = m_least < 0 ? found : std::min(m_least, found);
    if (++m_blocks >= (m_firstRound ? kWaveFirstTrimBlocks : kWaveTrimBlocks)) {
        const long above = m_least - kTarget;
        if (above > 0) step.cut = static_cast<int>(std::min<long>(above, kWaveBlockSamples / 2));
        m_least = -1;
        m_blocks = 0;
        m_firstRound = false;
    }
    return step;
}

bool HasWaveDevices(const std::string& device)
{
    for (snd_pcm_stream_t stream : {SND_PCM_STREAM_CAPTURE, SND_PCM_STREAM_PLAYBACK}) {
        snd_pcm_t* pcm = nullptr;
        if (snd_pcm_open(&pcm, device.c_str(), stream, SND_PCM_NONBLOCK) < 0) return false;
        snd_pcm_close(pcm);
    }
    return true;
}
