#pragma once
// A message's pictures made ready to send from the input box that shows them: a still picture as a
// 24-bit packed bitmap, LZW-compressed (JPEG from 512 KiB of bitmap on) unless compression is off, an
// animated one as its GIF file. Bitmap data of more than 4,096,000 bytes are not sent. Once sent, a
// bitmap is kept in "SendFace" under its id when no file is there yet.
#include "net/picture_chunks.h"

#include <QImage>

#include <functional>
#include <map>
#include <string>
#include <vector>

class CSettings;

class InputBoxPictures : public PictureSource {
public:
    // The picture of an id as the input box holds it: a still picture, or a null image with
    // *animated set for a picture backed by a GIF file; a null image without it for none.
    using Lookup = std::function<QImage(DWORD pictureId, BOOL* animated)>;

    InputBoxPictures(Lookup lookup, const CSettings* settings);

    BOOL PreparePicture(DWORD pictureId, PictureSendJob& job) override;
    void PictureSent(const PictureSendJob& job) override;

private:
    Lookup m_lookup;
    const CSettings* m_settings;
    std::string m_workFolder;
    std::map<DWORD, std::vector<BYTE>> m_bitmaps;  // the uncompressed bitmaps of prepared pictures
};
