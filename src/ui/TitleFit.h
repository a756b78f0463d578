#pragma once
// Dialogs wide enough for their titles: this desktop's title bars show the title in a
// bold face beside the window's icon and three buttons, and cut what does not fit.

#include <QString>

class QDialog;
class QFont;

namespace tavlik {

// The width a title bar needs for title, shown in font's family.
int TitleBarWidth(const QString& title, const QFont& font);

// dialog at least as wide as its title needs, through its layout when it has one
// (a message box and an input dialog size themselves to their contents).
void FitTitle(QDialog& dialog);

} // namespace tavlik
