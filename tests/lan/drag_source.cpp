// A drag source for the desktop tests: a small window that starts a drag of the files named on its
// command line (UTF-8 paths) whenever the mouse is pressed on it, as a file manager would. With
// --clipboard-image it puts the picture of a file on the clipboard instead and holds it there, as a
// picture viewer's copy would.
// Each drag is told on standard output, a line at a time, as the user sees it: "started" once the drag
// runs, "action N" when the window under the pointer changes what a drop would do (0: no drop), and
// "ended N" with what the drop did; a loaded test waits for these instead of guessing with sleeps.
//
//   tovik_drag_source <path>...
//   tovik_drag_source --clipboard-image <picture>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

void Report(const char* what, int action = -1)
{
    if (action < 0)
        std::printf("%s\n", what);
    else
        std::printf("%s %d\n", what, action);
    std::fflush(stdout);
}

class DragSource : public QLabel {
public:
    explicit DragSource(QList<QUrl> urls) : QLabel("drag source"), m_urls(std::move(urls))
    {
        setWindowTitle("drag source");
        setAlignment(Qt::AlignCenter);
        resize(160, 80);
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        QObject::connect(drag, &QDrag::actionChanged, [](Qt::DropAction action) { Report("action", action); });
        // Runs inside the drag's own event loop: the drag follows the pointer from here on.
        QTimer::singleShot(0, [] { Report("started"); });
        Report("ended", drag->exec(Qt::CopyAction));
    }

private:
    QList<QUrl> m_urls;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc == 3 && QString::fromUtf8(argv[1]) == QStringLiteral("--clipboard-image")) {
        QGuiApplication::clipboard()->setImage(QImage(QString::fromUtf8(argv[2])));
        return QApplication::exec();
    }
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls.push_back(QUrl::fromLocalFile(QString::fromUtf8(argv[i])));
    DragSource source(urls);
    source.move(0, 0);
    source.show();
    return QApplication::exec();
}
