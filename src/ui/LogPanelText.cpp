/*
 * Maps log text to panel text and back, one character at a time. Both functions must treat the
 * line ends and marks alike, or text read back from the panel would differ.
 */
#include "ui/LogPanelText.h"

namespace tavlik {

QString PanelTextFromLog(const std::string& logText)
{
    const QString text = QString::fromStdString(logText);
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        // The pair is tested before the single characters: "a\r\nb\nc" becomes two lines, "a" and
        // "b↵c".
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            shown += u'\n';
            ++i;
        } else if (c == u'\n') {
            shown += QChar(kLoneLineFeedMark);
        } else if (c == u'\r') {
            shown += QChar(kLoneCarriageReturnMark);
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string LogFromPanelText(const QString& panelText)
{
    QString text;
    // Leaves spare room because each line break grows from one character to two.
    text.reserve(panelText.size() + panelText.size() / 16);
    for (QChar c : panelText) {
        if (c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            text += QStringLiteral("\r\n");
        else if (c == kLoneLineFeedMark)
            text += u'\n';
        else if (c == kLoneCarriageReturnMark)
            text += u'\r';
        else
            text += c;
    }
    return text.toStdString();
}

} // namespace tavlik
