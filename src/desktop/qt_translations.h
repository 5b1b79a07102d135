#pragma once
// Qt's own texts (the file, folder, colour and font dialogs, the message boxes' standard buttons) in
// the program's language, from the translations the system installed beside Qt, and the dates and
// kinds of file Qt shows in that language too.
#include <QString>

// The language the program's windows speak.
inline constexpr const char* kProgramLanguage = "zh_CN";

// Before the application is made: Qt's formats (the dates of the file dialogs) and the kinds of file it
// names follow the program's language, whatever the session's locale; the environment that programs
// started from here inherit stays the session's.
void UseProgramLocale();

// Installs Qt's translations for the language in the running application, and the program's own
// words for the few texts of Qt that they lack; false when the system has none for the language (Qt's
// texts then stay in English).
bool LoadQtTranslations(const QString& language = QString::fromLatin1(kProgramLanguage));
