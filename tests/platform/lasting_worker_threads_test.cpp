#include "platform/lasting_worker_threads.h"
#include "support/every_descriptor_taken.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

// In a child process: the worker threads started, then every descriptor taken, then work that Qt splits
// among its pool's threads. A thread started now would find no descriptor for its wake-up and end the
// child; the exit code tells what else went wrong.
int WorkAtTheLimit(const std::function<bool()>& work)
{
    StartLastingWorkerThreads();
    if (!TakeEveryDescriptor()) return 10;
    return work() ? 0 : 11;
}

TEST(LastingWorkerThreads, LargePaintingAndPicturesNeedNoDescriptorOnceAllAreTaken)
{
    const struct {
        const char* what;
        std::function<bool()> work;
    } cases[] = {
        {"a large fill painted", [] {
             QImage image(1600, 1200, QImage::Format_ARGB32_Premultiplied);
             image.fill(Qt::white);
             QPainter painter(&image);
             painter.fillRect(image.rect(), QColor(20, 40, 60, 128));
             painter.end();
             return image.pixelColor(800, 600) != QColor(Qt::white);
         }},
        {"a large picture converted", [] {
             QImage image(1600, 1200, QImage::Format_ARGB32);
             image.fill(QColor(20, 40, 60));
             return image.convertToFormat(QImage::Format_RGB888).pixelColor(800, 600) == QColor(20, 40, 60);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(WorkAtTheLimit(c.work));
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFEXITED(status) ? "exit code " : "ended by signal ")
            << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    }
}

}  // namespace
