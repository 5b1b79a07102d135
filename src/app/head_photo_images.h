#pragma once
// The head-image lists of the run (head_image_lists.h builds their built-in images) with the buddies'
// head photos appended to them as they are asked for.
#include "controls/image_list.h"
#include "net/buddy_record.h"
#include "platform/win_types.h"

#include <string>
#include <unordered_map>

class CSettings;

class HeadImageSet {
public:
    // The head icons, 16 x 16 and 32 x 32: the built-in ones, then the custom pictures of buddies.
    // Image i + 1 shows head icon i; lists of users attach them without owning them.
    ImageList& Large() { return m_large; }
    ImageList& Small() { return m_small; }
    // The built-in images (the first 84 standard head icons), then customs.
    int Count() const { return m_count; }
    // The identity's head photo appended to both lists (one image per identity and photo, reused when
    // asked again): its 32 x 32 image number with the photo's id in *photoId, 0 when there is none or it
    // cannot be read.
    int LoadPhoto(const CSettings* settings, const std::string& identity, DWORD* photoId);
    // Cuts the lists back to the built-in images when every buddy went.
    void DropPhotos();

private:
    ImageList m_large;
    ImageList m_small;
    int m_count = kBuiltInHeadIcons;
    // Identity and photo id to the image number already loaded for them.
    std::unordered_map<std::string, int> m_photos;
};
