#pragma once
// The tool's message boxes: the application's name as title, the information icon
// only for MB_ICONINFORMATION and the warning icon for everything else, OK or Yes and
// No buttons.

#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace tavlik {

// The executable's file title ("tavlik"), set by the application at start.
QString ApplicationTitle();

// Shows a prepared box and answers IDOK, IDYES or IDNO. The window and the settings
// dialog take one of these, so that tests can answer boxes without waiting.
using BoxRunner = std::function<int(QMessageBox& box)>;

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const std::string& text, unsigned flags);
// Runs the box modally to its parent.
int RunBoxModally(QMessageBox& box);
int ShowMessageBox(QWidget* parent, const std::string& text, unsigned flags, const BoxRunner& run);

// A box's answer in Win32's numbers (IDOK, IDYES, ...), as host/BoxFlags.h has them.
int AnswerOfButton(QMessageBox::StandardButton button);

} // namespace tavlik
