#pragma once
// Pictures embedded in rich text: each is one object character of the document whose format carries
// the picture's 32-bit user value (a face index below 99, else a picture id), its kind (still or
// animated) and its shown size. Still pictures carry their image; animated ones their file, played
// by a QMovie shared by every object of the document that shows that file.
#include "platform/win_types.h"

#include <QImage>
#include <QSizeF>
#include <QTextCursor>
#include <QTextFormat>

#include <string>
#include <vector>

class QTextDocument;

inline constexpr int kPictureObjectType = QTextFormat::UserObject + 17;
enum PictureProperty {
    kPictureValue = QTextFormat::UserProperty + 17,  // uint: face index or picture id
    kPictureAnimated,                                // bool
    kPictureImage,                                   // QImage of a still picture
    kPicturePath,                                    // QString path of an animated picture
    kPictureSize,                                    // QSizeF shown
};

// One embedded picture as the document holds it.
struct PictureObject {
    int position = 0;
    DWORD value = 0;
    bool animated = false;
    QSizeF size;
    QImage image;  // a still picture's
};

// Inserts a still picture of the bitmap at the cursor (replacing its selection).
void InsertStaticPicture(QTextCursor& cursor, const QImage& bitmap, DWORD value);
// Inserts the picture file at the cursor as an animated picture; FALSE when nothing was inserted.
// A file that cannot be decoded is still inserted and shows empty.
BOOL InsertAnimatedPicture(QTextCursor& cursor, const std::string& path, DWORD value);

// The embedded pictures from position `from` up to, not including, `to` (-1: the end), in order.
std::vector<PictureObject> PictureObjectsOf(const QTextDocument* document, int from = 0, int to = -1);

// The first picture with that user value: a still one gives its image; an animated one gives a null
// image and sets *animated; none gives a null image with *animated clear.
QImage FindPictureObject(const QTextDocument* document, DWORD value, BOOL* animated);
