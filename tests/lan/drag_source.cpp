// A drag source for the desktop tests: a small window that starts a drag of the files named on its
// command line (UTF-8 paths) whenever the mouse is pressed on it, as a file manager would. With
// --clipboard-image it puts the picture of a file on the clipboard instead and holds it there, as a
// picture viewer's copy would.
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
#include <QUrl>

namespace {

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
        drag->exec(Qt::CopyAction);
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
