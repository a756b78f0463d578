/*
 * Switches the application's texts between Russian and English and keeps the choice in the
 * profile. The switch loads what it needs first, then removes the translators of an earlier call,
 * sets the default locale and installs the new translator. No variable holds the current language:
 * the named translator among the application's children is the record, and CurrentWindowLanguage
 * looks for it.
 */
#include "ui/WindowLanguage.h"

#include "profile/Profile.h"
#include "ui/QtTranslations.h"

#include <QDir>
#include <QTranslator>

namespace tavlik {

namespace {

constexpr const char* kLanguageKey = "Language";

// The translators are children of the application under these names, so that the next
// call finds and replaces them.
constexpr const char* kWindowTranslatorName = "tavlik-window-texts";
constexpr const char* kQtTranslatorName = "tavlik-qt-texts";

// Without a child of that name findChild gives null and the delete does nothing, so this can be
// called before anything has been installed.
void RemoveTranslator(QCoreApplication& application, const char* name)
{
    // Deleting a translator also takes it out of the application.
    delete application.findChild<QTranslator*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

} // namespace

// The comparison is exact: "EN" or "en-US" gives nothing, and LoadWindowLanguage then falls back
// to Russian.
std::optional<WindowLanguage> LanguageOfCode(std::string_view code)
{
    if (code == "ru")
        return WindowLanguage::Russian;
    if (code == "en")
        return WindowLanguage::English;
    return std::nullopt;
}

const char* CodeOfLanguage(WindowLanguage language)
{
    return language == WindowLanguage::English ? "en" : "ru";
}

WindowLanguage LoadWindowLanguage(const Profile& profile)
{
    std::string code;
    if (!profile.GetString(kSettingsSection, kLanguageKey, code))
        return WindowLanguage::Russian;
    return LanguageOfCode(code).value_or(WindowLanguage::Russian);
}

bool SaveWindowLanguage(const std::string& profilePath, WindowLanguage language)
{
    Profile profile(profilePath);
    return profile.WriteString(kSettingsSection, kLanguageKey, CodeOfLanguage(language));
}

QStringList CatalogueDirectories()
{
    // The installed path is resolved against the executable's folder, so the working directory
    // plays no part in finding it.
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(TAVLIK_INSTALLED_TRANSLATIONS)),
            QStringLiteral(TAVLIK_BUILD_TRANSLATIONS)};
}

bool UseWindowLanguage(QCoreApplication& application, WindowLanguage language)
{
    static constexpr const char* kSystemLocaleProperty = "tavlikSystemLocale";
    QVariant kept = application.property(kSystemLocaleProperty);
    if (!kept.isValid()) {
        kept = QVariant::fromValue(QLocale());
        application.setProperty(kSystemLocaleProperty, kept);
    }
    return UseWindowLanguage(application, language, kept.value<QLocale>());
}

bool UseWindowLanguage(QCoreApplication& application, WindowLanguage language, const QLocale& systemLocale)
{
    // The catalogue is loaded before anything in the application changes, so a failed load returns
    // with the earlier translators and default locale still in place.
    std::unique_ptr<QTranslator> english;
    if (language == WindowLanguage::English) {
        english = std::make_unique<QTranslator>();
        const QStringList directories = CatalogueDirectories();
        // any_of stops at the first directory whose catalogue loads, so the order of
        // CatalogueDirectories decides which copy is used.
        const bool found = std::any_of(directories.begin(), directories.end(), [&](const QString& directory) {
            return english->load(QString::fromLatin1(kEnglishCatalogue), directory);
        });
        if (!found)
            return false;
    }
    // Both names are cleared whichever language comes next, since the earlier call may have
    // installed either translator.
    RemoveTranslator(application, kWindowTranslatorName);
    RemoveTranslator(application, kQtTranslatorName);
    // Qt's own widgets write numbers, sizes and dates as the default locale says.
    QLocale::setDefault(english ? QLocale(QLocale::English, QLocale::UnitedStates) : systemLocale);
    if (english) {
        // RemoveTranslator and CurrentWindowLanguage find the translator by this name and as a
        // direct child, so both the name and the parent are required. With the parent set,
        // release() leaves the application as its owner.
        english->setObjectName(QString::fromLatin1(kWindowTranslatorName));
        english->setParent(&application);
        application.installTranslator(english.release());
    } else if (QTranslator* qt = InstallQtTranslations(application, systemLocale)) {
        qt->setObjectName(QString::fromLatin1(kQtTranslatorName));
    }
    // A locale without a Qt catalogue still counts as success: the window's own texts are Russian,
    // and only Qt's stay untranslated.
    return true;
}

WindowLanguage CurrentWindowLanguage(const QCoreApplication& application)
{
    const bool english =
        application.findChild<QTranslator*>(QString::fromLatin1(kWindowTranslatorName), Qt::FindDirectChildrenOnly);
    return english ? WindowLanguage::English : WindowLanguage::Russian;
}

} // namespace tavlik
