// The chat-log reader over a large log: the program's own writer writes 1,000,000 messages (a
// heading and a text each, 50 peers, a new day every 20,000 messages), then the reader opens the
// file, shows pages and searches it. Prints one line per figure. Argument: the folder for the log
// (default: a fresh folder under the temporary folder); the log is removed at the end. The viewer
// window is then timed over the same log (offscreen): loading it, a search shown in its list, a user
// chosen.
#include "chat/chat_log_access.h"
#include "chat/chat_log_dlg.h"
#include "chat/chat_log_reader.h"
#include "chat/chat_log_writer.h"
#include "platform/clock.h"

#include "chinese_text.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMessages = 1'000'000;
constexpr int kPeers = 50;
constexpr int kMessagesADay = 20'000;
constexpr int kBatch = 10'000;
constexpr std::int64_t kFirstDay = 1772884800;  // 2026-03-07 12:00:00 local

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Resident memory of the process in MiB: all of it, and the part that is the mapped log file.
void PrintMemory(const char* when)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("RssAnon:") || line.starts_with("RssFile:"))
            std::printf("memory %s: %s\n", when, line.c_str());
}

HostId PeerHost(int peer)
{
    HostId host;
    std::snprintf(host.userName, sizeof host.userName, "user%02d", peer);
    std::snprintf(host.hostName, sizeof host.hostName, "PC-%02d", peer);
    host.address = 0x0000A8C0u | (static_cast<DWORD>(peer + 10) << 24);
    return host;
}

}  // namespace

// The viewer window over the log at path, as the user meets it.
void TimeViewer(const std::string& path)
{
    ChatLogAccess access;
    access.path = [path] { return path; };
    access.pause = [] { return TRUE; };
    access.resume = [] {};
    RegisterChatLogAccess(std::move(access));
    CChatLogDlg viewer(nullptr);
    viewer.show();
    auto start = Clock::now();
    viewer.LoadLog();
    QApplication::processEvents();
    std::printf("viewer: load and show the last page: %.0f ms\n", MsSince(start));
    start = Clock::now();
    viewer.findChild<QLineEdit*>(QString::number(CChatLogDlg::kFindText))->setText(QStringLiteral("12:00:00"));
    viewer.OnFind();
    QApplication::processEvents();
    std::printf("viewer: search listing 1,000,000 results: %.0f ms\n", MsSince(start));
    start = Clock::now();
    viewer.OnDblClkResultList(500'000);
    QApplication::processEvents();
    std::printf("viewer: a result opened on its user's page: %.0f ms\n", MsSince(start));
    start = Clock::now();
    auto* users = viewer.findChild<QTableView*>(QString::number(CChatLogDlg::kUserList));
    users->selectionModel()->select(users->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    viewer.OnClickUserList();
    QApplication::processEvents();
    std::printf("viewer: one user's records: %.0f ms\n", MsSince(start));
    RegisterChatLogAccess({});
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::temp_directory_path() / ("chat_log_bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "tovik.tql").string();
    std::filesystem::remove(path);

    ClockOverride clock{0, kFirstDay};
    std::mt19937 random(2425);
    auto state = std::make_shared<ChatLogWriterState>();
    state->path = path;
    std::vector<std::string> names;
    for (int peer = 0; peer < kPeers; ++peer)
        names.push_back(ChineseText(random, 3));
    const auto writing = Clock::now();
    for (int message = 0; message < kMessages;) {
        for (int i = 0; i < kBatch; ++i, ++message) {
            if (message % kMessagesADay == 0) clock.SetLocalUnixSeconds(kFirstDay + message / kMessagesADay * 86400);
            const int peer = message % kPeers;
            const HostId host = PeerHost(peer);
            const std::string& name = names[peer];
            const std::string heading = name + "  12:00:00\n";
            // One message in 100,000 holds the word searched for below.
            const std::string body = "  " + ChineseText(random, 8 + message % 20) +
                                     (message % 100'000 == 99'999 ? " needle" : "") + "\n";
            state->queue.push_back({MakeChatLogHeader(host, name, "同事", "", DefaultChatFont()), heading});
            state->queue.push_back({MakeChatLogHeader(host, name, "同事", "", DefaultChatFont()), body});
        }
        WriteChatLogQueue(*state);
    }
    std::printf("written: %d messages, %.0f MiB, in %.1f s\n", kMessages,
                std::filesystem::file_size(path) / 1048576.0, MsSince(writing) / 1000);

    PrintMemory("before opening");
    ChatLogReader reader;
    auto start = Clock::now();
    reader.Open(path, ChatLogReader::DamagedTail::kCut);
    std::printf("open (index of %zu records, %zu users): %.0f ms\n", reader.Count(), reader.Users().size(),
                MsSince(start));
    PrintMemory("after opening");

    // A page of 20 records at the end, then 100 pages at random places: what scrolling asks for.
    start = Clock::now();
    std::size_t bytes = 0;
    for (std::size_t i = reader.Count() - 20; i < reader.Count(); ++i)
        bytes += reader.Entry(i).text.size();
    std::printf("last page: %.3f ms\n", MsSince(start));
    start = Clock::now();
    std::uniform_int_distribution<std::size_t> place(0, reader.Count() - 20);
    for (int page = 0; page < 100; ++page)
        for (std::size_t i = place(random), end = i + 20; i < end; ++i)
            bytes += reader.Entry(i).text.size();
    std::printf("a page at a random place: %.3f ms\n", MsSince(start) / 100);

    // A rare word, a word of every heading, and a word of the peers' names that no text holds.
    for (const auto& [label, word] : {std::pair{"a rare word", "needle"}, std::pair{"a word of every heading", "12:00:00"},
                                      std::pair{"a word of no text", "同事"}}) {
        start = Clock::now();
        const auto found = reader.Select({{}, {}, {}, word});
        std::printf("search, %s: %zu records in %.0f ms\n", label, found.size(), MsSince(start));
    }
    std::vector<bool> oneUser(reader.Users().size());
    oneUser[0] = true;
    start = Clock::now();
    const auto ofUser = reader.Select({oneUser, {}, {}, ""});
    std::printf("filter by one user: %zu records in %.0f ms\n", ofUser.size(), MsSince(start));
    start = Clock::now();
    const auto ofDays = reader.Select({{}, DayNumber(DateTime{2026, 3, 20}), DayNumber(DateTime{2026, 3, 22}), ""});
    std::printf("filter by three days: %zu records in %.0f ms\n", ofDays.size(), MsSince(start));
    PrintMemory("after searching");

    reader.Close();
    TimeViewer(path);
    PrintMemory("after the viewer");
    std::filesystem::remove_all(folder);
    return bytes == 0;
}
