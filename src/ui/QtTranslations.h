#pragma once
// Qt's own texts (standard buttons, the file dialog) in the user's language, so that
// they match the window's Russian captions instead of staying English.

#include <QCoreApplication>
#include <QLocale>

class QTranslator;

namespace tavlik {

// Installs Qt's catalogue for locale into application, which owns it; null when the
// system has none for it (an English locale, or the translations not installed).
QTranslator* InstallQtTranslations(QCoreApplication& application, const QLocale& locale);

} // namespace tavlik
