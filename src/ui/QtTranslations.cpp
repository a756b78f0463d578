#include "ui/QtTranslations.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace tavlik {

QTranslator* InstallQtTranslations(QCoreApplication& application, const QLocale& locale)
{
    // Owned by the application, which must outlive every window that uses the texts.
    auto* translator = new QTranslator(&application);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !application.installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace tavlik
