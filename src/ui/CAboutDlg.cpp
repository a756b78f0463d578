#include "ui/CAboutDlg.h"

#include "ui/AppIcon.h"
#include "version/TavlikVersion.h"

#include <QPushButton>

namespace tavlik {

namespace {

constexpr ControlTemplate kAboutTemplate[] = {
    {kNoControlId, ControlKind::Icon, "", 11, 17, 20, 20},
    {kNoControlId, ControlKind::Label, "Tavlik Version " TAVLIK_VERSION, 40, 10, 119, 8},
    {1, ControlKind::DefaultButton, "OK", 178, 7, 50, 14},
};

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Tavlik"));
    setWindowIcon(AppIcon());
    setFont(DialogFont());
    DialogUnits units(font());
    controls_ = BuildControls(*this, kAboutTemplate, units);
    connect(static_cast<QPushButton*>(Control(1)), &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(units.Size(235, 55));
}

QWidget* CAboutDlg::Control(int id) const { return FindControl(controls_, id); }

} // namespace tavlik
