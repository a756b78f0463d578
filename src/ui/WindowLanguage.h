#pragma once
// The language of the window. Its own texts are written in Russian in the sources and
// come in English from the catalogue tavlik_en.qm; Qt's own texts (standard buttons,
// the file dialog) follow. Russian is the default.

#include <QCoreApplication>
#include <QLocale>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace tavlik {

class Profile;

enum class WindowLanguage { Russian, English };

// "ru" and "en"; nothing for any other code.
std::optional<WindowLanguage> LanguageOfCode(std::string_view code);
const char* CodeOfLanguage(WindowLanguage language);

// The profile's Language key; Russian when it is absent or names no language we have.
WindowLanguage LoadWindowLanguage(const Profile& profile);
bool SaveWindowLanguage(const std::string& profilePath, WindowLanguage language);

// Puts the catalogues of language into application, in place of those of an earlier
// call. English: the window's catalogue, and none of Qt's, so that Qt's own texts stay
// English whatever the system's language. Russian: none of ours (the sources are
// Russian), and Qt's for systemLocale. False,
// with the application left Russian, when the English catalogue is not found.
bool UseWindowLanguage(QCoreApplication& application, WindowLanguage language,
                       const QLocale& systemLocale = QLocale());
// The language that UseWindowLanguage last put into application (Russian before).
WindowLanguage CurrentWindowLanguage(const QCoreApplication& application);

// Where the English catalogue is looked for, in this order: the installed folder
// beside the program's bin/, then the build tree's.
QStringList CatalogueDirectories();
inline constexpr const char* kEnglishCatalogue = "tavlik_en.qm";

} // namespace tavlik
