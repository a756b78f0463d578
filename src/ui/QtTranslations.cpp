#include "ui/QtTranslations.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace tavlik {

bool InstallQtTranslations(QCoreApplication& application, const QLocale& locale)
{
    // Owned by the application, which must outlive every window that uses the texts.
    auto* translator = new QTranslator(&application);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return application.installTranslator(translator);
}

} // namespace tavlik
