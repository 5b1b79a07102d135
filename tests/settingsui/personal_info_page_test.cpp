// The personal information page: pictures reach the settings at once in their stored form (a GIF
// stays animated only as the personal picture), the offered group names are trimmed and distinct,
// and a face index out of range shows and stores face 0.
#include "common/gif_writer.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "desktop/file_dialog.h"
#include "controls/dialog_fields.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "platform/user_folders.h"
#include "settingsui/personal_pictures.h"
#include "settingsui/settings_dlg.h"
#include "settingsui/settings_page.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

namespace {

// A red picture file of the size, a GIF of two frames or a BMP.
std::string PictureFile(const char* name, int width, int height, const char* format)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    CreateFolderTree(UserDataHome());
    const std::string path = UserDataHome() + "/" + name;
    if (std::string(format) == "GIF")
        EXPECT_TRUE(WriteFileAtomically(path, EncodeAnimatedGif({picture, picture}, 10)));
    else
        EXPECT_TRUE(picture.save(GbkToQString(path), format));
    return path;
}

QImage Decoded(const std::vector<BYTE>& stored, QByteArray* format)
{
    const std::vector<BYTE> file = PictureFileOfStored(stored);
    const QByteArray bytes(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
    QBuffer buffer;
    buffer.setData(bytes);
    *format = bytes.left(3);
    return QImage::fromData(bytes);
}

TEST(PersonalPictures, AGifStaysAGifOnlyAsThePersonalPicture)
{
    const std::string gif = PictureFile("face.gif", 200, 100, "GIF");
    QByteArray format;
    const QImage personal = Decoded(StoredPictureOfFile(gif, PersonalPictureKind::kPersonal), &format);
    EXPECT_EQ(format, "GIF");
    EXPECT_EQ(personal.size(), QSize(200, 100));
    const QImage head = Decoded(StoredPictureOfFile(gif, PersonalPictureKind::kHead), &format);
    EXPECT_EQ(format.left(2), "BM");
    EXPECT_EQ(head.size(), QSize(32, 32));
    // Shrunk to fit and centred on white: the top rows are white, the middle red.
    EXPECT_EQ(head.pixelColor(16, 2), QColor(Qt::white));
    EXPECT_EQ(head.pixelColor(16, 16), QColor(Qt::red));
    const QImage bmp =
        Decoded(StoredPictureOfFile(PictureFile("small.bmp", 20, 20, "BMP"), PersonalPictureKind::kPersonal), &format);
    EXPECT_EQ(bmp.size(), QSize(130, 130));
    EXPECT_TRUE(StoredPictureOfFile(UserDataHome() + "/missing.bmp", PersonalPictureKind::kHead).empty());
    EXPECT_TRUE(PictureFileOfStored({1, 2, 3}).empty());
}

TEST(PersonalInfoPage, PicturesGoAtOnceAndTheTextsWithOk)
{
    CSettings settings(0, 0);
    settings.Load();
    settings.FaceImage = 90;
    settings.UserCustomHeadPic = {1, 2, 3};
    SettingsDlgLinks links;
    links.peerGroupNames = [] { return std::vector<std::string>{" 研发", "研发", "", "测试 "}; };
    CSettingsDlg dialog;
    dialog.Open(&settings, links);
    CSettingsPage* page = dialog.Page(CSettingsDlg::kPersonalInfo);
    auto* groups = static_cast<QComboBox*>(DialogControl(page, 1068));
    ASSERT_EQ(groups->count(), 3);
    EXPECT_EQ(QStringToGbk(groups->itemText(0)), "研发");
    EXPECT_EQ(QStringToGbk(groups->itemText(1)), "");

    // A stored head picture that cannot be shown, none at all, and none after "取消": the frames show
    // the program's own figure, not an empty box.
    const QColor figure(0x9f, 0xb2, 0xc8);
    const auto centreOf = [page](UINT id) {
        QWidget* frame = DialogControl(page, id);
        return frame->grab().toImage().pixelColor(frame->width() / 2, frame->height() / 2);
    };
    EXPECT_EQ(centreOf(1188), figure);
    EXPECT_EQ(centreOf(1187), figure);
    // The head picture removed, then the dialog cancelled: it stays removed.
    static_cast<QPushButton*>(DialogControl(page, 1009))->click();
    EXPECT_EQ(centreOf(1188), figure);
    dialog.OnCancel();
    EXPECT_TRUE(settings.UserCustomHeadPic.empty());

    const std::string gif = PictureFile("me.gif", 64, 64, "GIF");
    SetOpenPathsScript([&](bool) { return std::vector<std::string>{gif}; });
    dialog.Open(&settings, links);
    static_cast<QPushButton*>(DialogControl(page, 1005))->click();
    SetOpenPathsScript({});
    EXPECT_EQ(settings.UserCustomPicture, StoredPictureOfFile(gif, PersonalPictureKind::kPersonal));
    // The page shows it at once.
    QWidget* shown = DialogControl(page, 1187);
    EXPECT_EQ(shown->grab().toImage().pixelColor(shown->width() / 2, shown->height() / 2), QColor(Qt::red));
    SetEditText(static_cast<QLineEdit*>(DialogControl(page, 1049)), "小李");
    groups->setEditText(GbkToQString(" 研发 "));
    dialog.OnOK();
    EXPECT_EQ(FixedFieldText(settings.NICKNAMESTR_STR), "小李");
    EXPECT_EQ(FixedFieldText(settings.GROUPNAMESTR_STR), " 研发 ");  // as typed
    EXPECT_EQ(settings.FaceImage, 0);
}

}  // namespace
