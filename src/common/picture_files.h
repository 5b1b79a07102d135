#pragma once
// Picture files named by their 32-bit id ("%08x") in the picture folders of the data folder:
// "CustomFace", "RecvFace" and "SendFace" below <work folder>/tovik.
#include "platform/win_types.h"

#include <string>

class CSettings;

// Picture ids of the built-in animated faces: kBuiltInFaceIdBase + face index, for 96 faces.
inline constexpr DWORD kBuiltInFaceIdBase = 0xF000;
inline constexpr DWORD kBuiltInFaceIdCount = 96;

enum PictureFileType { kPictureJpeg = 0, kPictureBmp = 1, kPictureGif = 2 };
enum PictureFolder { kSendFaceFolder = 0, kRecvFaceFolder = 1, kCustomFaceFolder = 2 };

// The work folder that holds "tovik": the settings' when there are settings, else the data root.
std::string PictureWorkFolder(const CSettings* settings);

// The file name of a picture of that id and type: "%08x" and the type's extension.
std::string PictureFileName(DWORD id, int type);

// Without search: the file of that id and type in folder, whether it exists or not. With search:
// the first existing one in "CustomFace", "RecvFace", "SendFace", then for a GIF of a built-in face
// id (0xF000 + i, i below 96) the face file "CustomFace/<i + 1>.gif"; else "".
std::string GetPictureFilePath(const std::string& workFolder, DWORD id, int type, BOOL search,
                               const std::string& folder);

// Copies source into the folder under the id and the extension (lower-cased): 1 copied, 2 a file of
// that name was there already (it is never replaced), 0 for a bad folder index or a failed copy.
int StorePictureFile(const std::string& workFolder, const std::string& source, DWORD id,
                     const std::string& extension, int folder);
