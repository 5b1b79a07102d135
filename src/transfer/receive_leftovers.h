#pragma once
// What a receive that did not end whole leaves behind in its folders, and its removal. Folders are
// entered by descriptor and links are never followed; files that arrived whole always stay.
#include "platform/folder_descriptor.h"

#include <string>

// A name that ends in the partial suffix and has more before it.
bool IsPartialName(const std::string& name);

// Removes the partial files in folder and its folders (a run that was killed left them).
void RemovePartialFilesBelow(const FolderDescriptor& folder);

// Removes the partial files and the empty folders in the folder name of parent, and that folder itself
// when it ends empty: a folder stream that failed keeps only its complete files and their folders.
void RemoveUnfinishedFolder(const FolderDescriptor& parent, const std::string& name);
