#include "desktop/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

namespace {

// The words of the file dialogs that the installed Chinese translations leave in English.
class MissingQtWords : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (context == nullptr || source == nullptr || std::strcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        if (std::strcmp(source, "Folder") == 0) return QStringLiteral(u"文件夹");
        if (std::strcmp(source, "Drive") == 0) return QStringLiteral(u"驱动器");
        if (std::strcmp(source, "File") == 0) return QStringLiteral(u"文件");
        if (std::strcmp(source, "%1 File") == 0) return QStringLiteral(u"%1 文件");
        return {};
    }
};

}  // namespace

void UseProgramLocale()
{
    // Qt reads the session's locale once, from LC_ALL first: it reads the program's language instead,
    // and the variable goes back to what it was.
    const bool wasSet = qEnvironmentVariableIsSet("LC_ALL");
    const QByteArray was = qgetenv("LC_ALL");
    qputenv("LC_ALL", QByteArray(kProgramLanguage) + ".UTF-8");
    (void)QLocale::system();
    if (wasSet)
        qputenv("LC_ALL", was);
    else
        qunsetenv("LC_ALL");
    QLocale::setDefault(QLocale(QString::fromLatin1(kProgramLanguage)));
}

bool LoadQtTranslations(const QString& language)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return false;
    auto* translator = new QTranslator(application);
    if (!translator->load(QStringLiteral("qtbase_") + language,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    if (language == QString::fromLatin1(kProgramLanguage))
        QCoreApplication::installTranslator(new MissingQtWords(application));
    return QCoreApplication::installTranslator(translator);
}
