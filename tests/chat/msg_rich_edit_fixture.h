#pragma once
// A message control whose settings name a fresh work folder with its picture folders.
#include "chat/msg_rich_edit.h"
#include "chat/picture_objects.h"
#include "common/data_folders.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

// Points the settings at a fresh work folder with its picture folders; the folder.
inline std::string UseFreshWorkFolder(CSettings& settings)
{
    const std::string work = FreshTestFolder();
    CopyStringN(settings.SYSWORKDIR_STR, work.c_str(), sizeof settings.SYSWORKDIR_STR);
    CreateDataFolders(work);
    return work;
}

class MsgRichEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        work = UseFreshWorkFolder(settings);
        edit.m_pSettings = &settings;
    }

    std::string Body(BOOL selectionOnly = FALSE)
    {
        std::string body;
        ids.clear();
        edit.GetBodyText(body, ids, selectionOnly);
        return body;
    }

    std::vector<PictureObject> Objects() const { return PictureObjectsOf(edit.document()); }

    static QImage Picture(QColor colour, int size = 8)
    {
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    std::string work;
    CSettings settings{0, 0};
    CMsgRichEdit edit;
    std::vector<DWORD> ids;
};
