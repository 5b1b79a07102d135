// One voice call's media path measured on this machine: two call ends in one process talk over
// loopback with the real coder, datagrams and reordering; each end's recorder hands on a tone block
// every 60 ms as a sound card would, and each player notes when a block reaches it. Prints the delay
// from a block's capture to its playback (the path alone, then with the device buffers the ALSA
// devices add), and the processor time of one call end, with the machine's load.
#include "transfer/voice_chat.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kBlock = std::chrono::milliseconds(kWaveBlockSamples * 1000 / kWaveSampleRate);
constexpr int kSeconds = 20;
constexpr double kDeviceBufferMs = 60 + 120;  // one block gathered at capture, the player's device buffer

struct Moments {
    std::mutex mutex;
    std::vector<Clock::time_point> at;
    void Note()
    {
        std::lock_guard<std::mutex> lock(mutex);
        at.push_back(Clock::now());
    }
};

class PacedRecorder : public WaveRecorder {
public:
    explicit PacedRecorder(double hertz) : m_hertz(hertz) {}
    ~PacedRecorder() override { Close(); }
    bool Open(WaveBlockSink sink, std::string*) override
    {
        m_stop = false;
        m_thread = std::thread([this, sink = std::move(sink)] {
            std::vector<std::int16_t> block(kWaveBlockSamples);
            long sample = 0;
            for (auto due = Clock::now() + kBlock; !m_stop; due += kBlock) {
                std::this_thread::sleep_until(due);
                for (std::int16_t& value : block)
                    value = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * m_hertz * sample++ / kWaveSampleRate));
                captured.Note();
                sink(block.data(), kWaveBlockSamples);
            }
        });
        return true;
    }
    void Close() override
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    Moments captured;

private:
    double m_hertz;
    std::atomic<bool> m_stop{true};
    std::thread m_thread;
};

class NotingPlayer : public WavePlayer {
public:
    bool Open(std::string*) override { return true; }
    bool Play(const std::int16_t*, int) override
    {
        played.Note();
        return true;
    }
    void Close() override {}
    Moments played;
};

double Percentile(std::vector<double> values, double share)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string Load()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace

int main()
{
    auto recorderA = std::make_unique<PacedRecorder>(600);
    auto recorderB = std::make_unique<PacedRecorder>(1000);
    auto playerA = std::make_unique<NotingPlayer>();
    auto playerB = std::make_unique<NotingPlayer>();
    PacedRecorder& capturedA = *recorderA;
    NotingPlayer& heardB = *playerB;
    const auto talking = [] { return true; };
    CVoiceChat a(talking, VoiceDevices{std::move(recorderA), std::move(playerA)}, VoicePorts{24301, 24302});
    CVoiceChat b(talking, VoiceDevices{std::move(recorderB), std::move(playerB)}, VoicePorts{24302, 24301});

    std::printf("load before: %s (%u processors)\n", Load().c_str(), std::thread::hardware_concurrency());
    const double cpuBefore = ProcessorSeconds();
    const auto start = Clock::now();
    if (!a.Start("127.0.0.1") || !b.Start("127.0.0.1") || !a.DevicesOpen() || !b.DevicesOpen()) {
        std::fprintf(stderr, "voice ports 24301/24302 could not be opened: %s%s\n", a.DeviceError().c_str(),
                     b.DeviceError().c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    a.Stop();
    b.Stop();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = ProcessorSeconds() - cpuBefore;

    std::vector<double> delays;
    const std::size_t count = std::min(capturedA.captured.at.size(), heardB.played.at.size());
    for (std::size_t i = 0; i < count; ++i)
        delays.push_back(std::chrono::duration<double, std::milli>(heardB.played.at[i] - capturedA.captured.at[i]).count());
    std::printf("blocks: %zu captured, %zu played at the other end\n", capturedA.captured.at.size(),
                heardB.played.at.size());
    std::printf("path delay, capture to playback: median %.2f ms, 99th percentile %.2f ms, most %.2f ms\n",
                Percentile(delays, 0.5), Percentile(delays, 0.99), Percentile(delays, 1.0));
    std::printf("with the device buffers (%.0f ms): median %.0f ms end to end\n", kDeviceBufferMs,
                Percentile(delays, 0.5) + kDeviceBufferMs);
    std::printf("processor per call end (coding, sending, receiving, decoding): %.2f %% of one core\n",
                cpu / wall / 2 * 100);
    std::printf("load after: %s\n", Load().c_str());
    return 0;
}
