/*
 * Moves the user's texts, face and two pictures between the settings and the controls. Load fills
 * the controls, and Apply writes back the values that differ, raising m_bRefresh for them.
 * Pictures take another path: SetPicture turns the chosen file into its stored form and puts it
 * into the settings, RemovePicture empties it there, and both then call ShowPicture, which decodes
 * the stored bytes again for the label. m_pSettings must be set before Load, Apply or a picture
 * button runs.
 */
#include "settingsui/personal_info_page.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/artwork.h"
#include "controls/image_combo_box.h"
#include "desktop/file_dialog.h"
#include "controls/dialog_fields.h"
#include "platform/text_encoding.h"
#include "settingsui/settings_dlg_links.h"

#include <QBuffer>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The highest face index that Load accepts from the settings; a higher one falls back to face 0.
constexpr int kHighestFace = 84;
constexpr int kBuiltInPicture = 311;
// Counted in GBK bytes, where a Chinese character takes two: 48 bytes hold 24 of them.
constexpr std::size_t kMaxNameBytes = 48;

// What differs between the two picture boxes: the object names of the frame and its buttons, the
// picture's side in pixels, the title and the dialog's filter. The sides, 32 and 130, equal the
// squares that StoredPictureOfFile draws, so a stored BMP fills its frame unscaled.
struct PictureSpec {
    int controlId, setId, removeId, side;
    const char* title;
    const char* filter;
};
// The order is head, then personal. SpecOf relies on it, and m_pictures uses the same two indexes.
constexpr PictureSpec kPictures[] = {
    {1188, 1006, 1009, 32, "个性头像", "JPG(*.jpg);BMP(*.bmp)|*.jpg;*.bmp||"},
    {1187, 1005, 1008, 130, "个人形象照片", "JPG(*.jpg);BMP(*.bmp);GIF(*.gif)|*.jpg;*.bmp;*.gif||"},
};

const PictureSpec& SpecOf(PersonalPictureKind kind)
{
    return kPictures[kind == PersonalPictureKind::kHead ? 0 : 1];
}

// Where no picture is set, or the stored one cannot be shown, the program's own figure fills the frame.
void ShowBuiltInPicture(QLabel& label)
{
    // The contents rectangle leaves out the frame's line, so the figure is asked for at the size
    // the label can really paint.
    const QSize inside = label.contentsRect().size();
    label.setPixmap(QPixmap::fromImage(LoadArtwork(QStringLiteral("bitmaps/%1").arg(kBuiltInPicture), inside)));
}

}  // namespace

CPersonalInfoPage::CPersonalInfoPage(QWidget* parent)
    : CSettingsPage(370, "个人资料设置", parent),
      m_name(DialogEdit(this, 1049, kMaxNameBytes)),
      m_group(new QComboBox(this)),
      m_signature(DialogEdit(this, 1073, 1022)),
      m_face(new CImageComboBox(this))
{
    m_group->setObjectName("1068");
    // Editable, so that a group outside the list can be typed. Load needs it too, because
    // setEditText works on the combo's line edit.
    m_group->setEditable(true);
    m_face->setObjectName("1097");
    m_face->FillWithAppImages();
    auto* names = new QGridLayout;
    names->addWidget(new QLabel(GbkToQString("用户名:"), this), 0, 0);
    names->addWidget(m_name, 0, 1);
    names->addWidget(new QLabel(GbkToQString("组名:"), this), 1, 0);
    names->addWidget(m_group, 1, 1);
    names->addWidget(new QLabel(GbkToQString("常用头像"), this), 2, 0);
    names->addWidget(m_face, 2, 1, Qt::AlignLeft);
    Body()->addLayout(names);
    auto* sign = new QGroupBox(GbkToQString("个性签名"), this);
    (new QVBoxLayout(sign))->addWidget(m_signature);
    Body()->addWidget(sign);

    auto* pictures = new QHBoxLayout;
    for (const PersonalPictureKind kind : {PersonalPictureKind::kHead, PersonalPictureKind::kPersonal}) {
        const PictureSpec& spec = SpecOf(kind);
        auto* box = new QGroupBox(GbkToQString(spec.title), this);
        auto* column = new QVBoxLayout(box);
        auto* picture = new QLabel(box);
        picture->setObjectName(QString::number(spec.controlId));
        // The two extra pixels are for the one-pixel frame on both sides: 34 for the head picture,
        // 132 for the personal one.
        picture->setFixedSize(spec.side + 2, spec.side + 2);
        picture->setFrameShape(QFrame::Box);
        picture->setAlignment(Qt::AlignCenter);
        m_pictures[kind == PersonalPictureKind::kHead ? 0 : 1] = picture;
        column->addWidget(picture, 0, Qt::AlignHCenter);
        auto* buttons = new QHBoxLayout;
        QPushButton* set = DialogButton(this, spec.setId, "设置");
        QPushButton* remove = DialogButton(this, spec.removeId, "取消");
        buttons->addWidget(set);
        buttons->addWidget(remove);
        column->addLayout(buttons);
        pictures->addWidget(box);
        // The kind is captured by value, as the loop variable is gone by the time of a click.
        connect(set, &QPushButton::clicked, this, [this, kind] { SetPicture(kind); });
        connect(remove, &QPushButton::clicked, this, [this, kind] { RemovePicture(kind); });
    }
    pictures->addStretch();
    Body()->addLayout(pictures);
}

// Gives a reference into the settings, so assigning to it or clearing it changes the settings
// themselves.
std::vector<BYTE>& CPersonalInfoPage::StoredPicture(PersonalPictureKind kind)
{
    return kind == PersonalPictureKind::kHead ? m_pSettings->UserCustomHeadPic : m_pSettings->UserCustomPicture;
}

void CPersonalInfoPage::ShowPicture(PersonalPictureKind kind)
{
    QLabel* label = m_pictures[kind == PersonalPictureKind::kHead ? 0 : 1];
    // setMovie takes no ownership and the movie is a child of the label, so without this step a
    // replaced movie would live on until the label is destroyed.
    if (QMovie* old = label->movie()) {
        label->setMovie(nullptr);
        old->deleteLater();
    }
    label->clear();
    // Empty both when no picture is set and when the stored block cannot be decoded; either way
    // the built-in figure is shown.
    const std::vector<BYTE> file = PictureFileOfStored(StoredPicture(kind));
    if (file.empty()) {
        ShowBuiltInPicture(*label);
        return;
    }
    // A movie plays a GIF's frames; any other picture is one still frame of it.
    auto* bytes = new QBuffer(label);
    bytes->setData(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
    // With an empty format name Qt recognises the format from the bytes, so BMP and GIF take the
    // same path.
    auto* movie = new QMovie(bytes, QByteArray(), label);
    // The picture's size is known once its first frame is read; before that it is empty.
    movie->jumpToFrame(0);
    // boundedTo only lowers a side to the label's, so small pictures are not enlarged: 130 x 130
    // stays as it is in the 132 x 132 label.
    movie->setScaledSize(movie->currentImage().size().boundedTo(label->size()));
    // The movie has not been given to the label yet, so it can be deleted at once.
    if (!movie->isValid()) {
        delete movie;
        ShowBuiltInPicture(*label);
        return;
    }
    label->setMovie(movie);
    movie->start();
}

void CPersonalInfoPage::Load()
{
    m_group->clear();
    // Both the links and the function in them may be absent; the list then stays empty and only
    // the stored group name is shown.
    if (m_pLinks != nullptr && m_pLinks->peerGroupNames) {
        for (const std::string& name : m_pLinks->peerGroupNames()) {
            const QString trimmed = GbkToQString(std::string(TrimWhiteSpace(name)));
            // Compared after trimming, so names that differ only in outer spaces give one item.
            if (m_group->findText(trimmed, Qt::MatchExactly) < 0) m_group->addItem(trimmed);
        }
    }
    SetEditText(m_name, std::string(FixedFieldText(m_pSettings->NICKNAMESTR_STR)));
    // This must follow the filling of the list, because the first item added to an empty combo
    // becomes current and would overwrite the edit text.
    m_group->setEditText(GbkToQString(std::string(FixedFieldText(m_pSettings->GROUPNAMESTR_STR))));
    SetEditText(m_signature, std::string(FixedFieldText(m_pSettings->PersonSign)));
    const int face = m_pSettings->FaceImage;
    // An index outside the faces or the loaded images shows face 0. A stored 90 therefore shows 0,
    // and the next Apply finds 0 different from 90, stores it and asks for a refresh.
    m_face->setCurrentIndex(face >= 0 && face <= kHighestFace && face < m_face->count() ? face : 0);
    ShowPicture(PersonalPictureKind::kHead);
    ShowPicture(PersonalPictureKind::kPersonal);
}

void CPersonalInfoPage::SetPicture(PersonalPictureKind kind)
{
    const PictureSpec& spec = SpecOf(kind);
    const std::optional<std::string> chosen = ChooseOpenFile(GetSafeHwnd(), {{}, {}, spec.filter});
    if (!chosen) return;
    std::vector<BYTE> stored = StoredPictureOfFile(*chosen, kind);
    if (stored.empty()) return;  // not a picture: nothing changes
    // Reached only with a usable picture, so a cancelled dialog or an unsuitable file leaves the
    // old one in place.
    StoredPicture(kind) = std::move(stored);
    m_bRefresh = TRUE;
    ShowPicture(kind);
}

void CPersonalInfoPage::RemovePicture(PersonalPictureKind kind)
{
    StoredPicture(kind).clear();
    m_bRefresh = TRUE;
    ShowPicture(kind);
}

BOOL CPersonalInfoPage::Apply()
{
    CSettings& settings = *m_pSettings;
    // Writes a text field only when the typed text differs, so that OK without changes causes no
    // refresh. strnlen keeps the comparison inside the field even if it holds no terminating zero.
    const auto take = [this](char* field, int size, const std::string& typed) {
        if (typed == std::string_view(field, strnlen(field, static_cast<std::size_t>(size)))) return;
        CopyStringN(field, typed.c_str(), size);
        m_bRefresh = TRUE;
    };
    char group[kMaxNameBytes + 1];  // the combo's typing is not limited: cut where the edit would
    CopyStringN(group, QStringToGbk(m_group->currentText()).c_str(), sizeof group);
    take(settings.NICKNAMESTR_STR, sizeof settings.NICKNAMESTR_STR, EditText(m_name));
    take(settings.GROUPNAMESTR_STR, sizeof settings.GROUPNAMESTR_STR, group);
    take(settings.PersonSign, sizeof settings.PersonSign, EditText(m_signature));
    // currentIndex() is -1 when the combo has no current item; that is stored as face 0.
    const int face = std::max(0, m_face->currentIndex());
    if (face != settings.FaceImage) {
        settings.FaceImage = face;
        m_bRefresh = TRUE;
    }
    return TRUE;
}
