#pragma once
// A walk down a folder tree that never leaves it, for serving a folder to a peer. Folders are entered
// by descriptor. An entry that is a symbolic link is taken only when what it resolves to lies inside
// the top folder and is no folder entered on the way down; other links (leading out, dangling,
// looping) are left out of the listings and named as skipped. The program's own places are left out
// silently. The top is given as the folder the
// caller opened, judged by where that folder is, and whatever was judged is opened without following a
// link anywhere on its way, so that a link swapped in afterwards cannot lead out. Names and paths given and
// returned are GBK.
#include "platform/file_system.h"
#include "platform/own_places.h"

#include <cstddef>
#include <string>
#include <vector>

class FolderTreeWalk {
public:
    struct Folder {
        std::string path;      // as entered: the top folder's path joined with the names below it
        std::string relative;  // below the top folder: "" for the top, else ending in "/"
        std::vector<FileFindData> entries;  // what stays inside, sorted by name; a link as what it leads to
        std::size_t next = 0;
        int fd = -1;        // -1 when it could not be opened: it lists as empty
        std::string real;   // resolved, native: the top's as offered, the others' as judged
    };

    FolderTreeWalk() = default;
    ~FolderTreeWalk();
    FolderTreeWalk(const FolderTreeWalk&) = delete;
    FolderTreeWalk& operator=(const FolderTreeWalk&) = delete;

    // Enter the top folder, opened by the caller without following a link (the walk takes the
    // descriptor; -1 or no folder lists as empty) and shown as path, or a folder entry of the innermost
    // folder (judged again), and list it. The folder is entered even when it cannot be opened (false
    // then, with errno: ELOOP or ENOTDIR when it is a link or no folder now, EACCES when unreadable). The links passed over are added to skipped, relative to the top ("sub/name").
    bool EnterTop(int fd, const std::string& path, std::vector<std::string>& skipped);
    bool Enter(const FileFindData& entry, std::vector<std::string>& skipped);
    void Leave();
    void Clear();
    bool Empty() const { return m_folders.empty(); }
    std::size_t Depth() const { return m_folders.size(); }
    Folder& Innermost() { return m_folders.back(); }

    // Opens a file entry of the innermost folder for reading (judged again): a descriptor the caller
    // owns, or -1. The entry's write time is read again from what was opened.
    int OpenFile(FileFindData& entry) const;

private:
    // The resolved path of an entry of the innermost folder when it stays inside the tree (a folder:
    // and is not entered already); empty when it leads out, dangles or loops.
    std::string ContainedTarget(const std::string& nativeName, DWORD attributes) const;
    bool Push(Folder folder, std::vector<std::string>& skipped);

    std::vector<Folder> m_folders;
    OwnPlaceSet m_own;  // as they were when the top was entered
};
