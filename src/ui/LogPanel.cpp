/*
 * A plain text editor set up to behave like an edit box inside a dialog.
 */
#include "ui/LogPanel.h"

#include <QKeyEvent>

namespace tavlik {

LogPanel::LogPanel(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
}

void LogPanel::keyPressEvent(QKeyEvent* event)
{
    // Key_Enter is the keypad's key; an ignored key event travels on to the parent widget.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore(); // the dialog presses its default button
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace tavlik
