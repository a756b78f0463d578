/*
 * Gives widgets and menu actions their translated text, and gives it again after a change of
 * language. SetCaption stores the context and the untranslated source on the object itself as
 * dynamic properties, so no separate list of captions has to be kept. RetranslateCaptions walks
 * the object tree, reads them back and asks for the translation anew.
 */
#include "ui/Captions.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>

namespace tavlik {

namespace {

constexpr const char* kContextProperty = "tavlikCaptionContext";
constexpr const char* kSourceProperty = "tavlikCaptionSource";

void ShowText(QObject& object, const QString& text)
{
    if (auto* button = qobject_cast<QAbstractButton*>(&object))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(&object))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(&object))
        group->setTitle(text);
    else if (auto* action = qobject_cast<QAction*>(&object))
        action->setText(text); // a menu's own action carries the menu's title
}

void Retranslate(QObject& object)
{
    const QByteArray context = object.property(kContextProperty).toByteArray();
    const QByteArray source = object.property(kSourceProperty).toByteArray();
    // An object without the property reads back as an empty source and keeps the text it has.
    if (!source.isEmpty())
        ShowText(object, Translated(context.constData(), source.constData()));
}

} // namespace

void SetCaption(QObject& object, const char* context, const char* source)
{
    object.setProperty(kContextProperty, QByteArray(context));
    object.setProperty(kSourceProperty, QByteArray(source));
    ShowText(object, Translated(context, source));
}

void RetranslateCaptions(QObject& root)
{
    Retranslate(root);
    for (QObject* child : root.findChildren<QObject*>())
        Retranslate(*child);
}

} // namespace tavlik
