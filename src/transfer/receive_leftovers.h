#pragma once
// What a receive that did not end whole leaves behind in its folders, and its removal. Folders are
// entered by descriptor and links are never followed; files that arrived whole always stay.
#include "platform/folder_descriptor.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

// A name that ends in the partial suffix and has more before it.
bool IsPartialName(const std::string& name);

// Removes the partial files and the empty folders in the folder name of parent, and that folder itself
// when it ends empty: a folder stream that failed keeps only its complete files and their folders.
// Returns how many folders went.
DWORD RemoveUnfinishedFolder(const FolderDescriptor& parent, const std::string& name);

// Removes the folders names (each inside the one before, the first in parent) that are empty, innermost
// first; a link is never entered.
void RemoveEmptyFoldersAlong(const FolderDescriptor& parent, const std::vector<std::string>& names);
