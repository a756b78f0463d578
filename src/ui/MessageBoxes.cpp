/*
 * Builds a QMessageBox from Win32-style flags and turns the button that ended it back into a Win32
 * answer. ShowMessageBox makes the box and hands it to the caller's runner or, when that is empty,
 * to RunBoxModally; the box is destroyed once the answer is there.
 */
#include "ui/MessageBoxes.h"

#include "host/BoxFlags.h"

#include <QCoreApplication>

namespace tavlik {

QString ApplicationTitle() { return QCoreApplication::applicationName(); }

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const std::string& text, unsigned flags)
{
    // The masks read two separate fields of flags: bits 4 to 7 for the icon, bits 0 to 3 for the
    // buttons. With Win32's numbers 0x44 is 0x40 (information) plus 0x4 (Yes and No).
    const bool information = (flags & 0xF0) == MB_ICONINFORMATION;
    const bool yesNo = (flags & 0xF) == MB_YESNO;
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(ApplicationTitle());
    box->setTextFormat(Qt::PlainText); // texts carry file names and device replies, never markup
    box->setText(shown);
    box->setIcon(information ? QMessageBox::Information : QMessageBox::Warning);
    if (yesNo) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::Yes);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
    }
    // Window modality blocks the parent's window, so a box without a parent has to block the whole
    // application.
    box->setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    return box;
}

int AnswerOfButton(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDOK;
    }
}

int RunBoxModally(QMessageBox& box)
{
    box.exec();
    // Without a clicked button this is NoButton, which on a plain OK box ends as IDOK through the
    // default case of AnswerOfButton.
    QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    // Closed without a button (close box): a question counts as answered No.
    if (pressed == QMessageBox::NoButton && box.standardButtons().testFlag(QMessageBox::No))
        return IDNO;
    return AnswerOfButton(pressed);
}

int ShowMessageBox(QWidget* parent, const std::string& text, unsigned flags, const BoxRunner& run)
{
    std::unique_ptr<QMessageBox> box = MakeMessageBox(parent, text, flags);
    return run ? run(*box) : RunBoxModally(*box);
}

} // namespace tavlik
