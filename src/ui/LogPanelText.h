#pragma once
// How the log text is shown in the log panel. Only "\r\n" starts a new line there; a
// lone "\n" (the loaders' success texts have one) and a lone "\r" stay inside the line
// and are drawn as the marks below, so the panel's text reads back unchanged.

#include <QString>

#include <string>

namespace tavlik {

inline constexpr char16_t kLoneLineFeedMark = u'\u21B5';       // ↵
inline constexpr char16_t kLoneCarriageReturnMark = u'\u21A9'; // ↩

// UTF-8 log text -> the panel's plain text (lines separated by '\n').
QString PanelTextFromLog(const std::string& logText);
// The panel's plain text -> log text; the inverse of PanelTextFromLog.
std::string LogFromPanelText(const QString& panelText);

} // namespace tavlik
