#pragma once
// A path edit with its "..." button, which opens the file dialog of a filter and puts the chosen file
// into the edit. Several pages carry such rows (sounds, icons, the chat log, the XML file).
#include <string>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

struct PathField {
    QLineEdit* edit;
    QPushButton* browse;
    QHBoxLayout* row;
};

// The filter in the "description|patterns|...||" form; defaultExtension and defaultName may be empty.
PathField AddPathField(QWidget* page, int editId, int buttonId, std::size_t maxBytes, const std::string& filter,
                       const std::string& defaultExtension = {}, const std::string& defaultName = {});
// A row whose button picks a folder with the folder browser ("增加文件夹:"); a folder not on disk is ignored.
PathField AddFolderField(QWidget* page, int editId, int buttonId, std::size_t maxBytes);

// The filter of the wave sound files.
inline constexpr const char* kWaveFileFilter = "波形文件 (*.wav)|*.wav|All Files (*.*)|*.*||";
