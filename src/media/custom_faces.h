#pragma once
// Adding and deleting the user's custom faces: the picture stored in the CustomFace folder under the
// face's id, its thumbnail beside it and its line in face.xml. The picker, the message controls'
// "添加到表情库(&T)" and the batch add of the face windows call these.
#include "platform/win_types.h"

#include <string>

struct CustomFaceAdd {
    // Not 0 with no source: the picture of that id is taken from the picture folders (a picture of a
    // chat). 0 with a source file (.gif, .bmp or .jpg): the face gets a new id.
    DWORD id = 0;
    std::string sourcePath;
    bool deleteSource = false;  // the source goes once stored
    bool showMessages = false;  // every outcome is reported in a message box
    std::string tip;            // the face's name; empty: the id text
};

// TRUE when the face was added.
BOOL AddCustomFace(const std::string& workFolder, const CustomFaceAdd& request);
// Removes the face from face.xml and its files; FALSE only when there is no face.xml.
BOOL DeleteCustomFace(const std::string& workFolder, DWORD id);
