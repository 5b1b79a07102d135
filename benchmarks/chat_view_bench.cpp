// A chat window's message view under a stream of received messages (offscreen, shown): each message is
// a header line and a 1 KB body appended as the window does, then the event loop turns once. Prints,
// for each batch of 1,000 messages, the mean time of one append with its turn of the loop and the
// resident memory, then the ratio of the last batch's time to the first's (the limit: flat, within 2).
// With "unbounded" the view keeps all its text, as it did before it kept a tail.
//
//   chat_view_bench [messages (100000)] [unbounded]
#include "chat/chat_window_core.h"
#include "chat/msg_rich_edit.h"
#include "chat/tagged_view_insert.h"
#include "common/settings.h"

#include <QApplication>
#include <QFont>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBatch = 1000;

long RssKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int messages = argc > 1 ? std::max(kBatch, std::atoi(argv[1])) : 100000;
    const bool unbounded = argc > 2 && std::strcmp(argv[2], "unbounded") == 0;
    if (std::getenv("DISPLAY") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    CSettings settings;
    settings.ResetToDefaults();
    ChatFont font = settings.chatFont;
    CMsgRichEdit view, input;
    SetUpMessageBoxes(view, input, &settings, font, QFont());
    if (unbounded) view.KeepTail(0);
    view.resize(520, 300);
    view.show();

    std::string body(1024, 'x');
    for (std::size_t i = 64; i < body.size(); i += 65) body[i] = ' ';
    double first = 0, last = 0;
    std::printf("messages\tmean_us\trss_mib\n");
    for (int done = 0; done < messages; done += kBatch) {
        const auto start = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            AppendTaggedText(view, &input, &settings, font, "li (198.18.0.2)  12:00:00\n", kTagPicturesReceived);
            AppendTaggedText(view, &input, &settings, font, "  " + body + "\n", kTagPicturesReceived);
            QCoreApplication::processEvents();
        }
        const double mean = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kBatch;
        if (done == 0) first = mean;
        last = mean;
        std::printf("%d\t%.0f\t%.1f\n", done + kBatch, mean, RssKib() / 1024.0);
        std::fflush(stdout);
    }
    std::printf("view_characters %d\nlast_to_first %.2f (limit 2)\n", view.document()->characterCount(),
                last / first);
    return 0;
}
