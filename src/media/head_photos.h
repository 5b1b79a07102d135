#pragma once
// Buddies' own pictures kept in "UserHeadPhoto" of the data folder: "<digit><identity><8 hex>.bmp",
// digit 0 the head picture, 1 the personal picture, the hex digits the picture's advertised byte count
// (its id). One file per digit and identity: storing a new one removes the others.
#include "media/held_files.h"
#include "platform/win_types.h"

#include <cstddef>
#include <string>

enum HeadPhotoDigit { kHeadPictureDigit = 0, kPersonalPictureDigit = 1 };

// "<work folder>/tovik/UserHeadPhoto".
std::string HeadPhotoFolder(const std::string& workFolder);

// The identity text trimmed on the right when it can name a file: exactly 12 letters or digits (a MAC
// text or "%03d%03d%03d%03d"); "" otherwise. A peer sends it, so nothing else may reach a path.
std::string HeadPhotoKey(const std::string& identity);

// Writes the restored .bmp file image for purpose 1 (head) or 2 (personal) of the identity under the
// byte count, after removing that identity's older files of the same digit. FALSE for no data, a zero
// count, an unusable identity or a folder or file that cannot be made.
BOOL StoreHeadPhoto(const std::string& workFolder, const BYTE* data, std::size_t size, int purpose,
                    const std::string& identity, DWORD byteCount);

// The first file of that digit and identity with a 21-character title: its id (the title's last 8
// hex digits) and, when path is given, its path; 0 when there is none.
DWORD FindHeadPhotoFile(const std::string& workFolder, int digit, const std::string& identity, std::string* path);

// The photos peers send, charged to the sender's address by class in count and bytes: strangers keep
// none, one address keeps the pictures of the hosts it may list, and a quarter is kept for marked hosts.
struct HeadPhotoBounds {
    HeldFileBounds bounds{
        .files = {.perAddress = 16, .strangers = 0, .inAll = 4096, .forMarked = 1024, .oldestGivesWay = true},
        .bytes = {.perAddress = std::size_t{8} << 20,
                  .strangers = 0,
                  .inAll = std::size_t{128} << 20,
                  .forMarked = std::size_t{32} << 20,
                  .oldestGivesWay = true}};
};

// The folder of head photos as peers fill it: each stored photo is charged to its sender, and those
// that make way are removed; the photos found from earlier runs are the first to go.
class HeadPhotoStore {
public:
    explicit HeadPhotoStore(HeadPhotoBounds bounds = {}) : m_bounds(bounds), m_held(bounds.bounds) {}

    // StoreHeadPhoto's file, charged to the sender at address in its class; FALSE as there, or when
    // the photo finds no room.
    BOOL Store(const std::string& workFolder, const BYTE* data, std::size_t size, int purpose,
               const std::string& identity, DWORD byteCount, DWORD address, SourceClass sourceClass);
    std::size_t FileCount() const { return m_held.FileCount(); }
    // The photos that made way or found no room since the last call, with their senders.
    SourceDrops TakeDrops() { return m_held.TakeDrops(); }

private:
    // Reads the folder once per work folder: the photos there are carried, oldest first.
    void Open(const std::string& workFolder);

    HeadPhotoBounds m_bounds;
    std::string m_workFolder;
    bool m_opened = false;
    HeldFiles m_held;
};
