// One voice call's delay from mouth to ear, measured on this machine against the 150 ms budget for
// good quality (ITU-T G.114). Two call ends in one process talk over loopback with the real coder,
// datagrams and jitter buffer; each end's recorder hands on a tone block every 60 ms as a sound card
// would. A's datagrams pass a relay that loses 2 % of them and holds each back by 0 to 40 ms. B's
// player is a sound device with a clock: it drains 8 samples a millisecond, paces blocks with the
// player's own rules and calls for made-up sound when it runs low, as the ALSA player does.
//
// A block's delay is the 60 ms of its gathering, its way to B's player (relay, decoding, jitter
// buffer) and what the device still held before it, plus the capture period the recorder asks of
// ALSA, which a real sound card adds at most. Gaps are the times the device ran dry once it had
// started; made-up blocks are counted apart from those that came.
#include "platform/sockets.h"
#include "transfer/voice_chat.h"

#include <arpa/inet.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kBlock = std::chrono::milliseconds(kWaveBlockSamples * 1000 / kWaveSampleRate);
constexpr int kSeconds = 30;
constexpr double kBlockMs = 1000.0 * kWaveBlockSamples / kWaveSampleRate;
constexpr double kBudgetMs = 150;
constexpr double kLoss = 0.02;
constexpr int kJitterMs = 40;
constexpr DWORD kPortA = 24301, kPortB = 24302, kRelayPort = 24303;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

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

private:
    double m_hertz;
    std::atomic<bool> m_stop{true};
    std::thread m_thread;
};

// Passes A's datagrams on to B, losing some and holding each back a while; notes when each arrived
// from A (its capture, within a fraction of a millisecond) and when it went on.
class Relay {
public:
    struct Passed {
        Clock::time_point received, sent;
    };

    bool Start()
    {
        m_socket = OpenSocket(SOCK_DGRAM);
        if (m_socket == INVALID_SOCKET || BindSocket(m_socket, htonl(INADDR_LOOPBACK), htons(kRelayPort)) != 0)
            return false;
        m_running = true;
        m_receiver = std::thread([this] { Receive(); });
        m_sender = std::thread([this] { Send(); });
        return true;
    }
    void Stop()
    {
        m_running = false;
        m_changed.notify_all();
        m_receiver.join();
        m_sender.join();
        CloseSocket(m_socket);
    }
    // What went on last before at: the datagram a block played at that moment came in.
    bool PassedBefore(Clock::time_point at, Passed* passed)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = std::upper_bound(m_passed.begin(), m_passed.end(), at,
                                   [](Clock::time_point t, const Passed& p) { return t < p.sent; });
        if (it == m_passed.begin()) return false;
        *passed = *(it - 1);
        return true;
    }
    int lost = 0, received = 0;

private:
    struct Held {
        Clock::time_point received;
        std::vector<BYTE> bytes;
    };
    void Receive()
    {
        std::mt19937 random(55);
        std::uniform_real_distribution<double> chance(0, 1);
        std::uniform_int_distribution<int> hold(0, kJitterMs * 1000);
        BYTE buffer[512];
        while (m_running) {
            if (WaitForSocket(m_socket, false, 50) <= 0) continue;
            sockaddr_in from{};
            const int length = ReceiveDatagramFrom(m_socket, buffer, sizeof buffer, &from);
            if (length <= 0) continue;
            const Clock::time_point now = Clock::now();
            std::lock_guard<std::mutex> lock(m_mutex);
            ++received;
            if (chance(random) < kLoss) {
                ++lost;
                continue;
            }
            m_held.emplace(now + std::chrono::microseconds(hold(random)), Held{now, {buffer, buffer + length}});
            m_changed.notify_all();
        }
    }
    void Send()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_running) {
            if (m_held.empty()) {
                m_changed.wait_for(lock, std::chrono::milliseconds(50));
                continue;
            }
            const auto due = m_held.begin()->first;
            if (Clock::now() < due) {
                m_changed.wait_until(lock, due);
                continue;
            }
            const Held held = m_held.begin()->second;
            m_held.erase(m_held.begin());
            m_passed.push_back({held.received, Clock::now()});
            SendDatagramTo(m_socket, held.bytes.data(), static_cast<int>(held.bytes.size()), htonl(INADDR_LOOPBACK),
                           htons(kPortB));
        }
    }

    SOCKET m_socket = INVALID_SOCKET;
    std::atomic<bool> m_running{false};
    std::thread m_receiver, m_sender;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::multimap<Clock::time_point, Held> m_held;
    std::vector<Passed> m_passed;
};

// A sound device with a clock, driven by the player's rules: what it holds drains in real time.
class ClockedPlayer : public WavePlayer {
public:
    struct Played {
        Clock::time_point at;
        double heldMs;  // what the device held before the block, silence put ahead of it included
    };

    ~ClockedPlayer() override { Close(); }
    void SetStarving(WaveStarving starving) override { m_starving = std::move(starving); }
    bool Open(std::string*) override
    {
        m_stop = false;
        m_watcher = std::thread([this] { Watch(); });
        return true;
    }
    bool Play(const std::int16_t*, int count) override { return Take(count, false); }
    bool PlayStandIn(const std::int16_t*, int count) override { return Take(count, true); }
    void Close() override
    {
        m_stop = true;
        if (m_watcher.joinable()) m_watcher.join();
    }

    std::vector<Played> played;
    int concealed = 0, dropped = 0, gaps = 0;

private:
    bool Take(int count, bool standIn)
    {
        if (count != kWaveBlockSamples) return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        const Clock::time_point now = Clock::now();
        const long queued = QueuedAt(now);
        const WavePacer::Step step = m_pacer.Before(queued, standIn);
        if (step.drop) {
            ++dropped;
            return true;
        }
        if (standIn)
            ++concealed;
        else
            played.push_back({now, (queued + step.silence - step.cut) * 1000.0 / kWaveSampleRate});
        m_emptyAt = now + std::chrono::microseconds((queued + step.silence + count - step.cut) * 1000000L /
                                                    kWaveSampleRate);
        m_running = true;
        return true;
    }
    long QueuedAt(Clock::time_point now)
    {
        if (!m_running) return 0;
        if (now >= m_emptyAt) {
            m_running = false;
            ++gaps;
            return 0;
        }
        return static_cast<long>(std::chrono::duration<double>(m_emptyAt - now).count() * kWaveSampleRate);
    }
    // The player's idle check: every 5 ms, made-up sound when the device runs low, and what waits
    // when it has run dry.
    void Watch()
    {
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            long queued;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                queued = QueuedAt(Clock::now());
            }
            if (queued < kWaveLowWater && m_starving) m_starving(queued == 0);
        }
    }

    WaveStarving m_starving;
    WavePacer m_pacer;
    std::mutex m_mutex;
    Clock::time_point m_emptyAt;
    bool m_running = false;
    std::atomic<bool> m_stop{true};
    std::thread m_watcher;
};

class SilentPlayer : public WavePlayer {
public:
    bool Open(std::string*) override { return true; }
    bool Play(const std::int16_t*, int) override { return true; }
    void Close() override {}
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
    Relay relay;
    if (!relay.Start()) {
        std::fprintf(stderr, "the relay's port %lu could not be opened\n", static_cast<unsigned long>(kRelayPort));
        return 1;
    }
    auto playerB = std::make_unique<ClockedPlayer>();
    ClockedPlayer& heardB = *playerB;
    const auto talking = [] { return true; };
    CVoiceChat a(talking, VoiceDevices{std::make_unique<PacedRecorder>(600), std::make_unique<SilentPlayer>()},
                 VoicePorts{kPortA, kRelayPort});
    CVoiceChat b(talking, VoiceDevices{std::make_unique<PacedRecorder>(1000), std::move(playerB)},
                 VoicePorts{kPortB, kPortA});

    std::printf("voice call over loopback, %d s, A to B through %.0f %% loss and 0-%d ms jitter\n", kSeconds,
                kLoss * 100, kJitterMs);
    std::printf("load before: %s (%u processors)\n", Load().c_str(), std::thread::hardware_concurrency());
    const double cpuBefore = ProcessorSeconds();
    const auto start = Clock::now();
    if (!a.Start("127.0.0.1") || !b.Start("127.0.0.1") || !a.DevicesOpen() || !b.DevicesOpen()) {
        std::fprintf(stderr, "voice ports %lu/%lu could not be opened: %s%s\n", static_cast<unsigned long>(kPortA),
                     static_cast<unsigned long>(kPortB), a.DeviceError().c_str(), b.DeviceError().c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    a.Stop();
    b.Stop();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = ProcessorSeconds() - cpuBefore;
    relay.Stop();

    std::vector<double> paths, delays;
    for (const ClockedPlayer::Played& block : heardB.played) {
        Relay::Passed passed;
        if (!relay.PassedBefore(block.at, &passed)) continue;
        const double path = Ms(block.at - passed.received);
        paths.push_back(path);
        delays.push_back(kBlockMs + path + block.heldMs + kWaveCapturePeriodMs);
    }
    std::printf("datagrams: %d sent, %d lost; at B %zu blocks played, %d made up, %d dropped as early\n",
                relay.received, relay.lost, heardB.played.size(), heardB.concealed, heardB.dropped);
    std::printf("way to the player (relay's hold included): median %.1f ms, most %.1f ms\n", Percentile(paths, 0.5),
                Percentile(paths, 1.0));
    std::printf("mouth to ear (gathering %.0f ms and capture period %d ms included), against the %.0f ms budget:\n",
                kBlockMs, kWaveCapturePeriodMs, kBudgetMs);
    for (const auto& [name, share] : {std::pair{"median", 0.5}, {"95th percentile", 0.95}, {"most", 1.0}})
        std::printf("  %-16s %6.1f ms  %.2f of the budget\n", name, Percentile(delays, share),
                    Percentile(delays, share) / kBudgetMs);
    std::printf("gaps (the device ran dry after it started): %d\n", heardB.gaps);
    std::printf("processor per call end (coding, sending, receiving, decoding): %.2f %% of one core\n",
                cpu / wall / 2 * 100);
    std::printf("load after: %s\n", Load().c_str());
    return 0;
}
