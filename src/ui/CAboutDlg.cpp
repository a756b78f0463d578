#include "ui/CAboutDlg.h"

#include "ui/AppIcon.h"
#include "ui/Captions.h"
#include "version/TavlikVersion.h"

#include <QLabel>
#include <QPushButton>

namespace tavlik {

namespace {

constexpr const char* kContext = "CAboutDlg";
constexpr int IDC_VERSION = 1000; // the version text, which has no identifier of its own

constexpr ControlTemplate kAboutTemplate[] = {
    {kNoControlId, ControlKind::Icon, "", 11, 17, 20, 20},
    {IDC_VERSION, ControlKind::Label, "", 40, 10, 119, 8},
    {1, ControlKind::DefaultButton, QT_TRANSLATE_NOOP("CAboutDlg", "OK"), 178, 7, 50, 14},
};

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Translated(kContext, QT_TRANSLATE_NOOP("CAboutDlg", "About Tavlik")));
    setWindowIcon(AppIcon());
    setFont(DialogFont());
    DialogUnits units(font());
    controls_ = BuildControls(*this, kAboutTemplate, units, kContext);
    // The version number stays out of the catalogue, so that a new version needs no new entry.
    static_cast<QLabel*>(Control(IDC_VERSION))
        ->setText(Translated(kContext, QT_TRANSLATE_NOOP("CAboutDlg", "Tavlik Version %1")).arg(QStringLiteral(TAVLIK_VERSION)));
    connect(static_cast<QPushButton*>(Control(1)), &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(units.Size(235, 55));
}

QWidget* CAboutDlg::Control(int id) const { return FindControl(controls_, id); }

} // namespace tavlik
