#include "platform/sound_output.h"

#include "platform/file_system.h"

#include <QFile>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

std::uint32_t ReadLittle(std::string_view bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// Plays the samples on the default device until they are out, or until stop turns true.
bool PlayPcm(const WaveFormat& format, const std::atomic<bool>* stop)
{
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return false;
    const snd_pcm_format_t sampleFormat = format.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    if (snd_pcm_set_params(pcm, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(format.channels),
                           static_cast<unsigned>(format.sampleRate), 1, 200000) < 0) {
        snd_pcm_close(pcm);
        return false;
    }
    const std::size_t frameBytes = static_cast<std::size_t>(format.channels * format.bitsPerSample / 8);
    const char* data = format.samples.data();
    snd_pcm_uframes_t left = format.samples.size() / frameBytes;
    bool played = true;
    while (left > 0 && (stop == nullptr || !*stop)) {
        const snd_pcm_uframes_t step = std::min<snd_pcm_uframes_t>(left, 2048);
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, data, step);
        if (written < 0) written = snd_pcm_recover(pcm, static_cast<int>(written), 1);
        if (written < 0) {
            played = false;
            break;
        }
        data += static_cast<std::size_t>(written) * frameBytes;
        left -= static_cast<snd_pcm_uframes_t>(written);
    }
    if (played && (stop == nullptr || !*stop)) snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    return played;
}

class AlsaOutput : public SoundOutput {
public:
    bool HasDevice() override
    {
        int card = -1;
        return snd_card_next(&card) == 0 && card >= 0;
    }

    bool PlayWave(std::string_view wav) override
    {
        WaveFormat format;
        return ParseWave(wav, &format) && PlayPcm(format, nullptr);
    }

    bool PlayWaveFile(const std::string& path) override
    {
        auto bytes = std::make_shared<std::string>();
        if (!ReadWholeFile(path, *bytes)) return false;
        WaveFormat format;
        if (!ParseWave(*bytes, &format)) return false;
        // The file plays in the background; the one started before it stops.
        auto stop = std::make_shared<std::atomic<bool>>(false);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_playing) *m_playing = true;
            m_playing = stop;
        }
        std::thread([bytes, format, stop] { PlayPcm(format, stop.get()); }).detach();
        return true;
    }

    bool Beep() override
    {
        // A short 880 Hz tone with soft edges, 16-bit mono.
        constexpr int kRate = 8000, kFrames = 1200;
        std::string samples(kFrames * 2, '\0');
        for (int i = 0; i < kFrames; ++i) {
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
        return PlayPcm(format, nullptr);
    }

private:
    std::mutex m_mutex;
    std::shared_ptr<std::atomic<bool>> m_playing;
};

AlsaOutput g_alsa;
std::atomic<SoundOutput*> g_output{nullptr};

}  // namespace

SoundOutput& CurrentSoundOutput()
{
    SoundOutput* output = g_output.load();
    return output != nullptr ? *output : g_alsa;
}

void SetSoundOutput(SoundOutput* output)
{
    g_output = output;
}

bool HasSoundDevice()
{
    return CurrentSoundOutput().HasDevice();
}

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
            if (!haveFormat) return false;
            // A data chunk longer than the file (a cut-off recording) plays what is there.
            const std::size_t frame = static_cast<std::size_t>(format->channels * format->bitsPerSample / 8);
            const std::size_t length = std::min(size, wav.size() - body);
            format->samples = wav.substr(body, length - length % frame);
            return !format->samples.empty();
        }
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
