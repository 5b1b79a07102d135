#pragma once
// The user's custom faces as a list to tidy: rename, delete and reorder them, and pass them on as
// packs. Changes in the list are written to face.xml only by "确定"; the imports write at once.
#include "media/face_index.h"

#include <QDialog>

#include <string>
#include <vector>

class CGifPictureCtrl;
class QTreeWidget;

class CFaceManagerDlg : public QDialog {
public:
    CFaceManagerDlg(const std::string& workFolder, QWidget* parent = nullptr);

    void LoadFaceList();
    void FillList();
    void SaveFaceList(bool close);

    void OnEditFace();
    void OnDeleteFaces();
    void OnMoveFace(int step);
    void OnExportPack();
    void OnImportPack();
    void OnImportFolder();

    QTreeWidget* m_list = nullptr;
    std::vector<CustomFaceRecord> m_faces;  // in list order; deleted ones at the end

private:
    int SelectedRow() const;
    void ShowPreview();
    bool Changed() const;

    std::string m_workFolder;
    std::string m_faceFolder;
    CGifPictureCtrl* m_preview = nullptr;
};
