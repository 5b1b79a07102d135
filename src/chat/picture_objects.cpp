/*
 * Stores each picture entirely in the character format of one object character and reads it back
 * from there. Inserting fills the format and makes sure the document's layout has a handler for
 * the object type; the layout then calls that handler to measure and paint the picture. Reading
 * walks the blocks and fragments of the document and needs no handler. The movies of animated
 * pictures are the one thing kept outside the formats: they live in the handler.
 */
#include "chat/picture_objects.h"

#include "platform/text_encoding.h"

#include <QAbstractTextDocumentLayout>
#include <QImageReader>
#include <QMovie>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>

#include <map>
#include <memory>

namespace {

// Stands in for the size of an animated picture whose file yields none, so that its object still
// takes up room in the line.
constexpr QSizeF kUnreadableSize(20, 20);

// Draws the pictures of one document; owned by the document.
class PictureObjectHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit PictureObjectHandler(QTextDocument* document) : QObject(document) {}

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override
    {
        // The size was fixed at insertion, so laying out text opens no picture file.
        return format.property(kPictureSize).toSizeF();
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override
    {
        if (!format.boolProperty(kPictureAnimated)) {
            painter->drawImage(rect, format.property(kPictureImage).value<QImage>());
            return;
        }
        QMovie& movie = MovieOf(format.stringProperty(kPicturePath));
        // The frame is scaled to the object's rectangle. A file that cannot be decoded has a null
        // pixmap, and nothing is painted.
        painter->drawPixmap(rect, movie.currentPixmap(), QRectF(movie.currentPixmap().rect()));
    }

private:
    QMovie& MovieOf(const QString& path)
    {
        // The path is the key, so equal files play in step from one movie. It is created at the
        // first painting and kept as long as the handler, even after its pictures are deleted from
        // the text.
        std::unique_ptr<QMovie>& movie = m_movies[path];
        if (!movie) {
            movie = std::make_unique<QMovie>(path);
            // The cast holds because the constructor accepts only a QTextDocument as parent.
            auto* document = static_cast<QTextDocument*>(parent());
            // Each new frame repaints the views of the document.
            QObject::connect(movie.get(), &QMovie::frameChanged, this,
                             [document] { document->documentLayout()->update(); });
            movie->start();
        }
        return *movie;
    }

    std::map<QString, std::unique_ptr<QMovie>> m_movies;
};

void EnsureHandler(QTextDocument* document)
{
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    // One handler per layout keeps the movies shared. Its parent is the document, which deletes
    // it.
    if (!layout->handlerForObject(kPictureObjectType))
        layout->registerHandler(kPictureObjectType, new PictureObjectHandler(document));
}

// The callers first put the kind and the image or path into the format; this adds what both kinds
// share and inserts the character. The object type is what makes the layout turn to the handler.
void InsertPictureFormat(QTextCursor& cursor, QTextCharFormat& format, DWORD value, QSizeF size)
{
    EnsureHandler(cursor.document());
    format.setObjectType(kPictureObjectType);
    format.setProperty(kPictureValue, static_cast<uint>(value));
    format.setProperty(kPictureSize, size);
    format.setVerticalAlignment(QTextCharFormat::AlignBottom);
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
}

}  // namespace

void InsertStaticPicture(QTextCursor& cursor, const QImage& bitmap, DWORD value)
{
    QTextCharFormat format;
    format.setProperty(kPictureAnimated, false);
    format.setProperty(kPictureImage, bitmap);
    InsertPictureFormat(cursor, format, value, QSizeF(bitmap.size()));
}

BOOL InsertAnimatedPicture(QTextCursor& cursor, const std::string& path, DWORD value)
{
    // Must come first, as a null cursor has no document on which to register the handler.
    if (cursor.isNull()) return FALSE;
    const QString file = GbkToQString(path);
    // Asks the reader for the size without decoding the frames; it is invalid when the file cannot
    // be read or its format does not tell.
    const QSize size = QImageReader(file).size();
    QTextCharFormat format;
    format.setProperty(kPictureAnimated, true);
    format.setProperty(kPicturePath, file);
    InsertPictureFormat(cursor, format, value, size.isValid() ? QSizeF(size) : kUnreadableSize);
    return TRUE;
}

std::vector<PictureObject> PictureObjectsOf(const QTextDocument* document, int from, int to)
{
    std::vector<PictureObject> objects;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() != kPictureObjectType) continue;
            // Equal neighbouring pictures share one fragment: each character is one picture.
            const QString text = fragment.text();
            // Two equal faces at positions 5 and 6 form one fragment that starts at 5 with two
            // characters; index 1 then gives position 6.
            for (int i = 0; i < text.size(); ++i) {
                const int position = fragment.position() + i;
                // A negative `to` sets no upper limit. With from 5 and to 7, positions 5 and 6 are
                // taken.
                if (text[i] != QChar::ObjectReplacementCharacter || position < from || (to >= 0 && position >= to))
                    continue;
                objects.push_back({position, format.property(kPictureValue).toUInt(),
                                   format.boolProperty(kPictureAnimated), format.property(kPictureSize).toSizeF(),
                                   format.property(kPictureImage).value<QImage>()});
            }
        }
    }
    return objects;
}

QImage FindPictureObject(const QTextDocument* document, DWORD value, BOOL* animated)
{
    *animated = FALSE;
    for (const PictureObject& object : PictureObjectsOf(document)) {
        // The first match in document order decides, so a still picture behind an animated one of
        // the same value is not looked at.
        if (object.value != value) continue;
        if (object.animated) {
            *animated = TRUE;
            return QImage();
        }
        return object.image;
    }
    return QImage();
}

#include "picture_objects.moc"
