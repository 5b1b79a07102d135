#pragma once
// Qt's own texts (the file, folder, colour and font dialogs, the message boxes' standard buttons) in
// the program's language, from the translations the system installed beside Qt.
#include <QString>

// The language the program's windows speak.
inline constexpr const char* kProgramLanguage = "zh_CN";

// Installs Qt's translations for the language in the running application; false when the system has
// none for it (Qt's texts then stay in English).
bool LoadQtTranslations(const QString& language = QString::fromLatin1(kProgramLanguage));
