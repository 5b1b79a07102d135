// The processor time of serving one shared file to a peer, for a file 30 folders deep in the share
// beside one at its top, in one run: the download request resolved (0x97), the offer made, the fetch
// checked, the file walked to, opened and sent over a local socket pair and read at the other end.
// Printed: the time per file of each and their ratio (the target: the deep file at most 1.3x).
#include "common/date_time_text.h"
#include "net/share_rules.h"
#include "net/tcp_connection.h"
#include "platform/file_system.h"
#include "transfer/file_serving_job.h"
#include "transfer/file_share_manager.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kDepth = 30;
constexpr int kRounds = 3000;
constexpr std::size_t kFileBytes = 4096;

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string Token(const std::string& path)
{
    FileFindData info;
    return ReadFileInfo(path, info) ? FormatLocalTime(info.lastWriteTime, "%H:%M") : std::string();
}

BuddyRecord Asker()
{
    BuddyRecord peer;
    std::strcpy(peer.userName, "viewer");
    std::strcpy(peer.hostName, "pc");
    peer.address = 0x0200120A;
    peer.port = 0x7909;
    return peer;
}

// One request, offer and fetch of the file at relative (below the share's folder) in folder (the
// request's "\pub\..." form); false when any step fails.
bool ServeOnce(const std::vector<LocalShare>& shares, CFileShareManager& manager, BuddyRecord& asker,
               const std::string& folder, const std::string& token, DWORD packetNo, int sockets[2])
{
    RequestedShareOffer offer;
    offer.items = ResolveRequestedFolderItems(shares, folder + ">1<" + token + "<x.bin");
    offer.askerAddress = asker.address;
    bool refused = false;
    FileShareRecord* share = manager.AddRequestedShare(packetNo, offer, &refused);
    if (share == nullptr) return false;
    BuddyRecord* hosts[] = {&asker};
    manager.SetShareHosts(share, hosts);
    share->files[0]->index = 0;
    TcpConnection from;
    from.address = asker.address;
    from.port = asker.port;
    char request[96];
    std::snprintf(request, sizeof request, "1:9:viewer:pc:96:%x:0:0:", static_cast<unsigned>(packetNo));
    FileServingJob job;
    if (!manager.BeginFileTransfer(from, request, &job.request)) return false;
    job.connection = std::make_unique<TcpConnection>();
    job.connection->socket = sockets[0];
    job.path = job.request.file->path;
    job.walked = job.request.file->walked;
    FileFindData entry;
    if (!ReadServedItem(job, entry) || !OpenFileForSending(job)) return false;
    job.state = kServeFileData;
    while (job.state == kServeFileData)
        if (!SendFileStep(job)) return false;
    char arrived[kFileBytes];
    std::size_t have = 0;
    while (have < kFileBytes) {
        const ssize_t got = read(sockets[1], arrived + have, kFileBytes - have);
        if (got <= 0) return false;
        have += static_cast<std::size_t>(got);
    }
    job.current.Close();
    return manager.EndFileTransfer(packetNo, &asker, job.request.file, TRUE) != FALSE;
}

double SecondsPerFile(const std::vector<LocalShare>& shares, const std::string& folder, const std::string& token)
{
    CFileShareManager manager(nullptr);
    BuddyRecord asker = Asker();
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0) return -1;
    const double start = CpuSeconds();
    for (int round = 0; round < kRounds; ++round)
        if (!ServeOnce(shares, manager, asker, folder, token, static_cast<DWORD>(round + 1), sockets)) {
            std::fprintf(stderr, "serving %s failed in round %d\n", folder.c_str(), round);
            return -1;
        }
    const double seconds = (CpuSeconds() - start) / kRounds;
    close(sockets[0]);
    close(sockets[1]);
    return seconds;
}

}  // namespace

int main()
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("share_serving_bench." + std::to_string(getpid()));
    fs::path deep = root / "pub";
    std::string folder = "\\pub";
    for (int level = 1; level <= kDepth; ++level) {
        deep /= "d" + std::to_string(level);
        folder += "\\d" + std::to_string(level);
    }
    fs::create_directories(deep);
    for (const fs::path& at : {root / "pub", deep})
        std::ofstream(at / "x.bin", std::ios::binary) << std::string(kFileBytes, 'x');
    LocalShare share{1, (root / "pub").string(), {}};
    PinShare(share.path, share.pins);
    const std::vector<LocalShare> shares{share};

    const double flat = SecondsPerFile(shares, "\\pub", Token((root / "pub" / "x.bin").string()));
    const double nested = SecondsPerFile(shares, folder, Token((deep / "x.bin").string()));
    fs::remove_all(root);
    if (flat <= 0 || nested <= 0) return 1;
    std::printf("served file at the share's top: %.1f us of processor time each (%d files of %zu bytes)\n",
                flat * 1e6, kRounds, kFileBytes);
    std::printf("served file %d folders deep:    %.1f us each\n", kDepth, nested * 1e6);
    std::printf("deep / top: %.2fx (target at most 1.30x)\n", nested / flat);
    return 0;
}
