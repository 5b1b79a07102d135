#include "platform/wave_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The default device of this run's private home: capture from a file of known samples, playback into
// a file, both without a clock of their own.
class WaveDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string home = std::getenv("HOME");
        captured = home + "/captured.raw";
        played = home + "/played.raw";
        std::vector<std::int16_t> samples(kWaveSampleRate * 10);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / kWaveSampleRate));
        std::ofstream(captured, std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
        std::ofstream(home + "/.asoundrc") << "pcm.!default {\n type asym\n"
                                              " playback.pcm { type file slave.pcm \"null\" file \""
                                           << played
                                           << "\" format \"raw\" }\n"
                                              " capture.pcm { type file slave.pcm \"null\" file \"/dev/null\" infile \""
                                           << captured << "\" format \"raw\" }\n}\n";
    }

    std::string captured, played;
};

TEST_F(WaveDeviceTest, RecordsBlocksNoFasterThanSpeechAndNoneAfterClosing)
{
    EXPECT_TRUE(HasWaveDevices());
    std::mutex mutex;
    std::vector<std::int16_t> heard;
    int blocks = 0;
    auto recorder = MakeAlsaRecorder();
    std::string error;
    const auto start = Clock::now();
    ASSERT_TRUE(recorder->Open(
        [&](const std::int16_t* samples, int count) {
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_EQ(count, kWaveBlockSamples);
            heard.insert(heard.end(), samples, samples + count);
            ++blocks;
        },
        &error))
        << error;
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    recorder->Close();
    const double elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const int closedWith = blocks;
    EXPECT_GE(closedWith, 5);
    EXPECT_LE(closedWith, elapsedMs / 60 + 1) << "a device without a clock is read at the pace of speech";
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(blocks, closedWith);

    // What was recorded is the file's samples, in order.
    std::ifstream file(captured, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), heard.size() * 2);
    EXPECT_EQ(std::memcmp(bytes.data(), heard.data(), heard.size() * 2), 0);
}

TEST_F(WaveDeviceTest, PlaysWholeBlocksUntilClosed)
{
    auto player = MakeAlsaPlayer();
    std::vector<std::int16_t> block(kWaveBlockSamples);
    EXPECT_FALSE(player->Play(block.data(), kWaveBlockSamples)) << "not open";
    std::string error;
    ASSERT_TRUE(player->Open(&error)) << error;
    EXPECT_FALSE(player->Play(block.data(), kWaveBlockSamples - 1));
    for (int n = 0; n < 3; ++n) {
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::int16_t>(n * 1000 + static_cast<int>(i));
        EXPECT_TRUE(player->Play(block.data(), kWaveBlockSamples));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    player->Close();
    EXPECT_FALSE(player->Play(block.data(), kWaveBlockSamples));

    std::ifstream file(played, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 3u * kWaveBlockSamples * 2);
    std::int16_t last = 0;
    std::memcpy(&last, bytes.data() + bytes.size() - 2, 2);
    EXPECT_EQ(last, 2 * 1000 + kWaveBlockSamples - 1);
}

TEST_F(WaveDeviceTest, ADeviceThatDoesNotOpenSaysWhich)
{
    EXPECT_FALSE(HasWaveDevices("tovik_no_such_device"));
    std::string error;
    EXPECT_FALSE(MakeAlsaRecorder("tovik_no_such_device")->Open([](const std::int16_t*, int) {}, &error));
    EXPECT_NE(error.find("录音设备 tovik_no_such_device"), std::string::npos);
    EXPECT_FALSE(MakeAlsaPlayer("tovik_no_such_device")->Open(&error));
    EXPECT_NE(error.find("放音设备 tovik_no_such_device"), std::string::npos);
}

// The lead a clocked device keeps: a block that finds it empty goes behind the lead, one far ahead
// is dropped, one that nearly came too late raises the lead, and a lead that stays higher than the
// link's jitter needs is cut back, never below the low water and the slack.
TEST(WavePacerTest, KeepsALeadThatFollowsTheJitter)
{
    constexpr long kTarget = kWaveLowWater + kWaveSlack;
    WavePacer pacer;
    const WavePacer::Step first = pacer.Before(0);
    EXPECT_EQ(first.silence, kWaveLeadSamples);
    EXPECT_FALSE(first.drop);
    EXPECT_TRUE(pacer.Before(kWaveMostQueued + 1).drop);

    // Blocks that each found 100 ms queued: the excess above low water and slack goes, half a block
    // at most, as each round is over; the first round after the lead is the shorter.
    long held = 800;
    int cut = 0;
    std::vector<int> cutAt;
    for (int block = 0; block < 4 * kWaveTrimBlocks; ++block) {
        const WavePacer::Step step = pacer.Before(held);
        EXPECT_FALSE(step.drop);
        EXPECT_EQ(step.silence, 0);
        EXPECT_LE(step.cut, kWaveBlockSamples / 2);
        if (step.cut > 0) cutAt.push_back(block);
        cut += step.cut;
        held -= step.cut;
    }
    EXPECT_EQ(held, kTarget);
    EXPECT_EQ(cut, 800 - kTarget);
    EXPECT_EQ(cutAt, (std::vector<int>{kWaveFirstTrimBlocks - 1, kWaveFirstTrimBlocks + kWaveTrimBlocks - 1,
                                       kWaveFirstTrimBlocks + 2 * kWaveTrimBlocks - 1}));

    // A block that finds the device nearly dry gets silence ahead of it up to low water and slack;
    // a made-up one neither raises the lead nor keeps a round from cutting it.
    EXPECT_EQ(pacer.Before(kWaveNearlyLate).silence, 0);
    EXPECT_EQ(pacer.Before(kWaveLowWater - 10, true).silence, 0);
    EXPECT_EQ(pacer.Before(kWaveLowWater - 10).silence, kTarget - (kWaveLowWater - 10));

    // Made-up sound runs out and the device runs dry: the lead starts anew.
    EXPECT_EQ(pacer.Before(0).silence, kWaveLeadSamples);
    int rounds = 0;
    for (int block = 0; block < kWaveTrimBlocks; ++block) {
        if (block == 3) EXPECT_EQ(pacer.Before(kWaveLowWater - 10, true).cut, 0);
        rounds += pacer.Before(kTarget + 100).cut;
    }
    EXPECT_EQ(rounds, 100);
}

}  // namespace
