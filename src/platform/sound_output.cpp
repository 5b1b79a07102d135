/*
 * Plays notification sounds over ALSA and parses the WAV bytes they come from. Whole sounds and
 * the beep play on the calling thread, while files go to one background thread; both end in a
 * single PcmDevice, whose mutex lets one sound through at a time. A stop switch shared with the
 * thread cuts a file short, so that the next sound soon gets that mutex. ParseWave hands out a
 * view, so the bytes must outlive the playing.
 */
#include "platform/sound_output.h"

#include "platform/file_system.h"
#include "platform/sound_device_retry.h"
#include "platform/wave_device.h"

#include <QFile>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// Runs from the last byte to the first, so the first ends up lowest: 44 AC 00 00 gives 0xAC44,
// which is 44100. The caller must have checked that all size bytes exist.
std::uint32_t ReadLittle(std::string_view bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The default device, opened with the first sound and kept open for the next ones. One that would
// not open or failed is not tried again before a minute has passed or the settings were saved, so a
// machine without sound pays for one failed open (and one line of the sound library) a minute at
// most, not one per message.
class PcmDevice {
public:
    ~PcmDevice()
    {
        if (m_pcm != nullptr) snd_pcm_close(m_pcm);
    }

    // Plays the samples until they are out, or until stop turns true; one sound at a time.
    bool Play(const WaveFormat& format, const std::atomic<bool>* stop)
    {
        // Held for the whole sound: a second caller waits here until the one before has ended or
        // been stopped.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Ready(format)) return false;
        const std::size_t frameBytes = static_cast<std::size_t>(format.channels * format.bitsPerSample / 8);
        const char* data = format.samples.data();
        snd_pcm_uframes_t left = format.samples.size() / frameBytes;
        bool played = true;
        while (left > 0 && (stop == nullptr || !*stop)) {
            // The stop switch is looked at only between steps, so the step bounds the delay: 2048
            // frames last about 46 ms at 44100 Hz.
            const snd_pcm_uframes_t step = std::min<snd_pcm_uframes_t>(left, 2048);
            snd_pcm_sframes_t written = snd_pcm_writei(m_pcm, data, step);
            // A successful recovery gives 0, so nothing counts as written and the same samples are
            // offered again; only a failed one stays negative and ends the sound.
            if (written < 0) written = snd_pcm_recover(m_pcm, static_cast<int>(written), 1);
            if (written < 0) {
                played = false;
                break;
            }
            data += static_cast<std::size_t>(written) * frameBytes;
            left -= static_cast<snd_pcm_uframes_t>(written);
        }
        if (!played) {
            Fail();
            return false;
        }
        // Drain waits until the frames already queued have been heard; drop discards them, so a
        // stopped sound ends at once.
        if (stop == nullptr || !*stop)
            snd_pcm_drain(m_pcm);
        else
            snd_pcm_drop(m_pcm);
        return true;
    }

    // Neither of these two takes m_mutex, which a sound holds as long as it plays; the retry state
    // is atomic instead.
    void AllowRetry() { m_retry.AllowRetry(); }
    bool IsResting() const { return m_retry.Resting(SoundDeviceRetry::Clock::now()); }

private:
    bool Ready(const WaveFormat& format)
    {
        if (m_pcm == nullptr) {
            if (!m_retry.MayTry(SoundDeviceRetry::Clock::now())) return false;
            if (snd_pcm_open(&m_pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
                m_pcm = nullptr;
                Fail();
                return false;
            }
            m_retry.Opened();
            // Zeros match no playable format, so a newly opened device is always given its
            // parameters below.
            m_channels = m_rate = m_bits = 0;
        }
        if (format.channels == m_channels && format.sampleRate == m_rate && format.bitsPerSample == m_bits) {
            // Drain or drop left the stream stopped, and it must be prepared before it takes
            // samples again; snd_pcm_set_params does that itself on the other path.
            if (snd_pcm_prepare(m_pcm) >= 0) return true;
            Fail();
            return false;
        }
        const snd_pcm_format_t sampleFormat = format.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
        if (snd_pcm_set_params(m_pcm, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(format.channels),
                               static_cast<unsigned>(format.sampleRate), 1, 200000) < 0) {
            Fail();
            return false;
        }
        m_channels = format.channels;
        m_rate = format.sampleRate;
        m_bits = format.bitsPerSample;
        return true;
    }

    // Closing the device sends the next sound through the open in Ready, where m_retry decides
    // whether it may be tried. Needs m_mutex held.
    void Fail()
    {
        if (m_pcm != nullptr) snd_pcm_close(m_pcm);
        m_pcm = nullptr;
        m_retry.Failed(SoundDeviceRetry::Clock::now());
    }

    std::mutex m_mutex;
    snd_pcm_t* m_pcm = nullptr;
    int m_channels = 0, m_rate = 0, m_bits = 0;  // the parameters the device is set to
    SoundDeviceRetry m_retry;
};

// Sound files play on one thread of the output's own; a new sound stops the file still playing.
class AlsaOutput : public SoundOutput {
public:
    ~AlsaOutput() override
    {
        {
            // Set under the lock, so the thread cannot miss it between testing its condition and
            // going to sleep. The switch ends a sound already playing, which the join would
            // otherwise wait out.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ending = true;
            if (m_playing) *m_playing = true;
        }
        m_fileQueued.notify_all();
        if (m_fileThread.joinable()) m_fileThread.join();
    }

    // A sound card, or a default device that the user's ALSA configuration makes of something else.
    // Any host's voice request asks: the devices are probed once a minute at most (or again once the
    // settings were saved), not opened for each datagram.
    bool HasDevice() override
    {
        const auto now = SoundDeviceRetry::Clock::now();
        std::lock_guard<std::mutex> lock(m_probeMutex);
        // The exchange comes first so that this probe uses up a pending request; placed later it
        // could be skipped and cause a second probe.
        if (m_probeAgain.exchange(false) || !m_probedAt || now - *m_probedAt >= SoundDeviceRetry::kRetryAfter) {
            int card = -1;
            m_hasDevice = (snd_card_next(&card) == 0 && card >= 0) || HasWaveDevices();
            m_probedAt = now;
        }
        return m_hasDevice;
    }

    bool PlayWave(std::string_view wav) override
    {
        WaveFormat format;
        // Parsed before StopFile, so bytes that are no playable sound leave the running file
        // alone.
        if (!ParseWave(wav, &format)) return false;
        StopFile();
        return m_device.Play(format, nullptr);
    }

    bool PlayWaveFile(const std::string& path) override
    {
        // Held by pointer because format.samples points into the characters, which moving a short
        // std::string could relocate.
        auto bytes = std::make_shared<std::string>();
        if (!ReadWholeFile(path, *bytes)) return false;
        WaveFormat format;
        if (!ParseWave(*bytes, &format)) return false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_playing) *m_playing = true;
            // Each file gets its own switch: the old one must stay true until the thread has seen
            // it, so it cannot be reused.
            m_playing = std::make_shared<std::atomic<bool>>(false);
            // This replaces a file still waiting: of several that arrive during one sound, only
            // the newest plays. The true returned below means queued, not heard.
            m_file = FileSound{bytes, format, m_playing};
            if (!m_fileThread.joinable()) m_fileThread = std::thread(&AlsaOutput::PlayFiles, this);
        }
        m_fileQueued.notify_all();
        return true;
    }

    bool Beep() override
    {
        // A short 880 Hz tone with soft edges, 16-bit mono.
        constexpr int kRate = 8000, kFrames = 1200;
        std::string samples(kFrames * 2, '\0');
        for (int i = 0; i < kFrames; ++i) {
            // Rises over the first 200 frames and falls over the last 200, 25 ms each out of 150
            // ms, since an abrupt edge would click. At i = 100 the factor is 0.5, a peak of 4000.
            const double edge = std::min({1.0, i / 200.0, (kFrames - i) / 200.0});
            const auto value = static_cast<std::int16_t>(8000 * edge * std::sin(2 * M_PI * 880 * i / kRate));
            samples[static_cast<std::size_t>(2 * i)] = static_cast<char>(value & 0xFF);
            samples[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>((value >> 8) & 0xFF);
        }
        WaveFormat format;
        format.channels = 1;
        format.sampleRate = kRate;
        format.bitsPerSample = 16;
        format.samples = samples;
        StopFile();
        return m_device.Play(format, nullptr);
    }

    bool IsResting() override { return m_device.IsResting(); }
    void AllowRetry()
    {
        m_device.AllowRetry();
        m_probeAgain = true;
    }

private:
    struct FileSound {
        std::shared_ptr<std::string> bytes;  // what format's samples point into
        WaveFormat format;
        std::shared_ptr<std::atomic<bool>> stop;
    };

    void StopFile()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_playing) *m_playing = true;
        m_file.reset();
    }

    void PlayFiles()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (true) {
            m_fileQueued.wait(lock, [this] { return m_ending || m_file.has_value(); });
            if (m_ending) return;
            const FileSound file = std::move(*m_file);
            // The move leaves the optional engaged; without the reset the next wait would return
            // at once with an emptied file.
            m_file.reset();
            // Unlocked while playing, or StopFile and the destructor could not reach the switch
            // before the sound was over. The local file keeps its bytes and switch alive even when
            // a newer one replaces m_playing.
            lock.unlock();
            m_device.Play(file.format, file.stop.get());
            lock.lock();
        }
    }

    PcmDevice m_device;
    std::mutex m_mutex;
    std::condition_variable m_fileQueued;
    std::optional<FileSound> m_file;
    std::shared_ptr<std::atomic<bool>> m_playing;  // the stop switch of the newest file
    bool m_ending = false;
    std::thread m_fileThread;
    std::mutex m_probeMutex;
    std::optional<SoundDeviceRetry::Clock::time_point> m_probedAt;  // under m_probeMutex
    bool m_hasDevice = false;                                       // under m_probeMutex
    std::atomic<bool> m_probeAgain{false};
};

AlsaOutput g_alsa;
std::atomic<SoundOutput*> g_output{nullptr};

}  // namespace

SoundOutput& CurrentSoundOutput()
{
    SoundOutput* output = g_output.load();
    return output != nullptr ? *output : g_alsa;
}

// The caller keeps ownership, and the output must live as long as it is installed.
void SetSoundOutput(SoundOutput* output)
{
    g_output = output;
}

void RetrySoundDevice()
{
    g_alsa.AllowRetry();
}

bool HasSoundDevice()
{
    return CurrentSoundOutput().HasDevice();
}

// Walks the chunks behind the 12-byte header up to the data chunk, which the format must precede.
// The samples are a view into wav, and format may be partly filled when the result is false.
bool ParseWave(std::string_view wav, WaveFormat* format)
{
    if (wav.size() < 12 || wav.substr(0, 4) != "RIFF" || wav.substr(8, 4) != "WAVE") return false;
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= wav.size()) {
        const std::string_view id = wav.substr(at, 4);
        const std::size_t size = ReadLittle(wav, at + 4, 4);
        const std::size_t body = at + 8;
        if (size > wav.size() - body) {
            if (id != "data") return false;
        }
        if (id == "fmt ") {
            if (size < 16 || ReadLittle(wav, body, 2) != 1) return false;  // PCM only
            format->channels = static_cast<int>(ReadLittle(wav, body + 2, 2));
            format->sampleRate = static_cast<int>(ReadLittle(wav, body + 4, 4));
            format->bitsPerSample = static_cast<int>(ReadLittle(wav, body + 14, 2));
            if (format->channels < 1 || format->channels > 2 || format->sampleRate < 1000 ||
                format->sampleRate > 192000 || (format->bitsPerSample != 8 && format->bitsPerSample != 16))
                return false;
            haveFormat = true;
        } else if (id == "data") {
            // Without a format the frame size would be 0 and the remainder below a division by
            // zero.
            if (!haveFormat) return false;
            // A data chunk longer than the file (a cut-off recording) plays what is there.
            const std::size_t frame = static_cast<std::size_t>(format->channels * format->bitsPerSample / 8);
            const std::size_t length = std::min(size, wav.size() - body);
            // Cuts off an incomplete last frame: 10 bytes of 16-bit stereo, at 4 bytes a frame,
            // become 8.
            format->samples = wav.substr(body, length - length % frame);
            return !format->samples.empty();
        }
        // Chunks are padded to an even length that their size leaves out: a body of 5 bytes takes
        // 6.
        at = body + size + (size & 1);
    }
    return false;
}

std::string BuiltInSound(const std::string& name)
{
    QFile file(QString::fromStdString(":/res/sounds/" + name + ".wav"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
