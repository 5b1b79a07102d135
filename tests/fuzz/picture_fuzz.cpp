// Feeds a run of datagrams from up to four senders through the engine's receive path to the picture
// receiver, which keeps chunks, puts pictures together and writes them into a folder of the run. Input:
// records of one byte naming the sender (its low two bits), two bytes of length (little-endian) and
// that many bytes of datagram; an entry among them lists its sender, so that extended commands count.
#include "common/settings.h"
#include "fuzz/fuzz_engine.h"
#include "media/picture_receiver.h"
#include "platform/async_select.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// A private work folder for the run: pictures written there stay within the receiver's small caps.
std::string MakeWorkFolder()
{
    char pattern[] = "/tmp/fuzz-picture-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made != nullptr ? made : "";
}

struct Run {
    Run()
    {
        settings.ResetToDefaults();
        settings.InitAbsenceModes();
        settings.DELAYTIME_STR = 0;
        std::snprintf(settings.SYSWORKDIR_STR, sizeof settings.SYSWORKDIR_STR, "%s", folder.c_str());
        fuzz.engine.SetSettings(&settings);
        receiver =
            std::make_unique<CPictureReceiver>(PictureReceiverContextOf(fuzz.engine), PictureReceiveLimits{},
                                               ReceivedPictureLimits{{.files = {50, 50, 50, 0}, .bytes = {4u << 20, 4u << 20, 4u << 20, 0}}});
        fuzz.engine.Handlers().media = receiver.get();
    }
    ~Run()
    {
        fuzz.engine.Handlers().media = nullptr;
        receiver.reset();
        fuzz.engine.SetSettings(nullptr);
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }
    std::string folder = MakeWorkFolder();
    CSettings settings{0, 0};
    FuzzEngine fuzz;
    std::unique_ptr<CPictureReceiver> receiver;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Run run;
    std::size_t at = 0;
    while (at + 3 <= size) {
        const DWORD from = htonl((198u << 24) | (18u << 16) | (2u + (data[at] & 3u)));
        const std::size_t length = data[at + 1] | (static_cast<std::size_t>(data[at + 2]) << 8);
        at += 3;
        if (length > size - at) break;
        const std::string datagram(reinterpret_cast<const char*>(data) + at, length);
        run.fuzz.manager.incoming.push_back({from, htons(2425), datagram});
        run.fuzz.engine.OnUdpPacket(WSAMAKESELECTREPLY(FD_READ, 0));
        at += length;
    }
    run.fuzz.engine.DeleteAllBuddies();
    run.fuzz.engine.AddressMap().clear();
    run.fuzz.manager.sent.clear();
    return 0;
}
