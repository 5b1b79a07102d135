#pragma once
// The user's custom faces: picture files in <work folder>/tovik/CustomFace named by their id, each
// with a 20 x 20 thumbnail, listed in order in the index "face.xml". A face's id is also the picture
// id under which it travels in messages. Page arithmetic: the picker's first page holds the 96
// built-in faces and 32 custom ones, every later page 128 custom faces.
#include "platform/win_types.h"

#include <QImage>

#include <string>
#include <vector>

inline constexpr int kFacePageCells = 128;
inline constexpr int kFaceThumbnailSize = 20;
// More faces than the picker can show sensibly are not read from an index.
inline constexpr int kMaxCustomFaces = 5000;

struct CustomFaceRecord {
    DWORD id = 0;
    std::string tip;        // the name shown as the tooltip
    std::string org;        // file name of the picture in the CustomFace folder
    std::string fixed;      // file name of the thumbnail
    std::string shortcut;
    std::string tipAtLoad;  // the tip as read, to notice a rename
    int loadIndex = 0;      // position in face.xml when read, from 0
    bool deleted = false;
};

struct FaceIndex {
    int imageCount = 0;
    int pageCount = 1;
    std::vector<CustomFaceRecord> faces;
};

std::string CustomFaceFolderOf(const std::string& workFolder);
std::string FaceIndexPathOf(const std::string& workFolder);

// Picker pages for that many custom faces: 1 for 0 to 32, 2 for 33 to 160, ...
int FacePageCount(int imageCount);

// Reads the index; false when it cannot be read or holds no "CUSTOMFACE" (the index is then empty).
// A face whose picture or thumbnail name is not one plain file name, or whose id is no number, is left
// out; at most kMaxCustomFaces are read.
bool ReadFaceIndex(const std::string& file, FaceIndex& index);
// Writes the faces not marked deleted, in order, with their counts; the file is replaced whole.
bool WriteFaceIndex(const std::string& file, const std::vector<CustomFaceRecord>& faces);
// Creates an empty index when there is none; false when it cannot be made.
bool EnsureFaceIndex(const std::string& workFolder);

// A new face record of that id and picture extension ("gif" or "bmp"); an empty tip is the id text.
CustomFaceRecord MakeFaceRecord(DWORD id, const std::string& extension, const std::string& tip);

// The picture of a file (BMP, JPEG or GIF, the first frame) fitted into size x size on white, never
// enlarged; a null image when the file cannot be decoded.
QImage FaceThumbnailOf(const std::string& picturePath, int size = kFaceThumbnailSize);
// Writes that thumbnail as a BMP file; false when the picture cannot be decoded or the file written.
bool SaveFaceThumbnail(const std::string& picturePath, const std::string& thumbnailPath);
