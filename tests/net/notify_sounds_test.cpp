#include "net/notify_sounds.h"

#include "platform/sound_output.h"
#include "support/patience.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A sound device that records what it is asked to play. The built-in sounds block until released, so
// a test can hold one "playing"; files named "missing" fail.
class FakeOutput : public SoundOutput {
public:
    bool HasDevice() override { return true; }
    bool PlayWave(std::string_view wav) override
    {
        Record("wave " + std::string(wav));
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !hold; });
        return true;
    }
    bool PlayWaveFile(const std::string& path) override
    {
        Record("file " + path);
        return path != "missing";
    }
    bool Beep() override
    {
        Record("beep");
        return true;
    }
    bool IsResting() override { return resting; }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        hold = false;
        m_changed.notify_all();
    }
    std::vector<std::string> Played()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return played;
    }
    void WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, kPatience, [&] { return played.size() >= count; });
    }
    bool hold = false;
    std::atomic<bool> resting{false};

private:
    void Record(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        played.push_back(what);
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> played;
};

class NotifySoundsTest : public ::testing::Test {
protected:
    void SetUp() override { SetSoundOutput(&output); }
    void TearDown() override { SetSoundOutput(nullptr); }

    // Plays one sound to its end and returns what the device was asked.
    std::vector<std::string> PlayOnce(NotifySounds& sounds, NotifySound which, const std::string& path)
    {
        EXPECT_TRUE(sounds.Start(which, path));
        while (sounds.IsBusy(which))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return output.Played();
    }

    FakeOutput output;
};

TEST_F(NotifySoundsTest, OwnSoundsAreBuiltIn)
{
    NotifySounds sounds;
    EXPECT_EQ(sounds.m_messageWave.substr(0, 4), "RIFF");
    EXPECT_EQ(sounds.m_groupWave.substr(0, 4), "RIFF");
    EXPECT_EQ(sounds.m_shakeWave.substr(0, 4), "RIFF");
    EXPECT_NE(sounds.m_messageWave, sounds.m_groupWave);
    EXPECT_NE(sounds.m_shakeWave, sounds.m_messageWave);
}

struct ChoiceCase {
    const char* name;
    const char* builtIn;  // empty: the program has none
    const char* path;
    std::vector<std::string> played;
};

TEST_F(NotifySoundsTest, PlaysTheFileElseTheBuiltInSoundElseABeep)
{
    const ChoiceCase cases[] = {
        {"an empty path plays the built-in sound", "tone", "", {"wave tone"}},
        {"a path of blanks plays the built-in sound", "tone", "  \t", {"wave tone"}},
        {"a file plays in the background", "tone", "/sounds/ding.wav ", {"file /sounds/ding.wav"}},
        {"a missing file falls back to the built-in sound", "tone", "missing", {"file missing", "wave tone"}},
        {"without either the beep sounds", "", "missing", {"file missing", "beep"}},
        {"without a path nor a built-in sound the beep sounds", "", "", {"beep"}},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOutput fresh;
        SetSoundOutput(&fresh);
        {
            NotifySounds sounds;
            sounds.m_messageWave = c.builtIn;
            EXPECT_TRUE(sounds.Start(NotifySound::kMessage, c.path));
        }  // waits for the thread
        EXPECT_EQ(fresh.Played(), c.played);
    }
}

TEST_F(NotifySoundsTest, ASoundWaitingOrPlayingIsNotQueuedAgainButTheOtherIs)
{
    NotifySounds sounds;
    sounds.m_messageWave = "message";
    sounds.m_groupWave = "group";
    output.hold = true;
    // The flag is set before the thread plays: a burst of starts plays the sound once.
    EXPECT_TRUE(sounds.Start(NotifySound::kMessage, ""));
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(sounds.Start(NotifySound::kMessage, ""));
    // The other sound waits for the one thread.
    EXPECT_TRUE(sounds.Start(NotifySound::kGroup, ""));
    output.WaitFor(1);
    EXPECT_TRUE(sounds.IsBusy(NotifySound::kMessage));
    EXPECT_TRUE(sounds.IsBusy(NotifySound::kGroup));
    EXPECT_FALSE(sounds.Start(NotifySound::kGroup, ""));
    EXPECT_EQ(output.Played(), (std::vector<std::string>{"wave message"}));
    output.Release();
    while (sounds.IsBusy(NotifySound::kMessage) || sounds.IsBusy(NotifySound::kGroup))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<std::string> played = output.Played();
    std::sort(played.begin(), played.end());
    EXPECT_EQ(played, (std::vector<std::string>{"wave group", "wave message"}));
    // Once it has ended it plays again.
    EXPECT_EQ(PlayOnce(sounds, NotifySound::kMessage, "").size(), 3u);
}

// A machine without sound is not asked to play each message's sound only to fail; once the device
// may be tried again the sound goes to it.
TEST_F(NotifySoundsTest, NothingIsQueuedWhileTheDeviceRests)
{
    NotifySounds sounds;
    sounds.m_messageWave = "message";
    output.resting = true;
    EXPECT_FALSE(sounds.Start(NotifySound::kMessage, ""));
    EXPECT_FALSE(sounds.IsBusy(NotifySound::kMessage));
    output.resting = false;
    EXPECT_EQ(PlayOnce(sounds, NotifySound::kMessage, ""), (std::vector<std::string>{"wave message"}));
}

}  // namespace
