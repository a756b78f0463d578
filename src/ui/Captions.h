#pragma once
// The window's texts in the language chosen. The sources write them in Russian and mark
// each for the catalogue with QT_TRANSLATE_NOOP(context, text); a control or menu item
// keeps the text it was given, so that a change of language turns every caption at once.

#include <QCoreApplication>
#include <QString>

class QObject;

namespace tavlik {

// The text in the current language; source is UTF-8.
inline QString Translated(const char* context, const char* source)
{
    return QCoreApplication::translate(context, source);
}

// Gives a button, check box, label, group box or menu item its text in the current
// language and remembers the source for RetranslateCaptions.
void SetCaption(QObject& object, const char* context, const char* source);

// Every object under root, root included, that SetCaption named gets its text in the
// current language again.
void RetranslateCaptions(QObject& root);

} // namespace tavlik
