// Grabs the main window, the port settings dialog and a message box into PNG files,
// for the documentation: tavlik_ui_screenshots <directory> [program.hex]. With a
// program file the window shows it loaded. Runs on any Qt platform (offscreen or a
// real display).

#include "UiTestSupport.h"
#include "ui/ControlIds.h"
#include "ui/CSetComDlg.h"
#include "ui/CTavlikDlg.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

using namespace tavlik;

namespace {

bool Save(QWidget& widget, const QDir& target, const char* name)
{
    widget.show();
    QApplication::processEvents();
    return widget.grab().save(target.filePath(QString::fromLatin1(name)));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavlik"));
    QDir target(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    const QString programFile = argc > 2 ? QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath() : QString();

    test::PortFixture fixture({"/dev/ttyUSB0", "/dev/ttyS0", "/run/user/1000/tavlik/sim0"},
                              "[RS-232]\nComPortNumber=0\nPortName=/dev/ttyUSB0\nFastLink=1\n");
    bool ok = true;
    CTavlikDlg window(fixture.Port.get());
    // The boxes are answered at once; the link test's box is kept as a picture.
    window.SetBoxRunner([&](QMessageBox& box) {
        if (box.text().startsWith(QStringLiteral("Boot:")))
            ok = Save(box, target, "message-box.png") && ok;
        return IDOK;
    });
    window.SetFileDialogRunner([&](QFileDialog& dialog) {
        dialog.selectFile(programFile);
        return true;
    });
    if (!programFile.isEmpty())
        window.RunCommand(IDC_LOAD_PROGRAM);
    window.RunCommand(IDC_LINK_TEST);
    window.RunCommand(IDC_READ_FUSES);
    // Half way through writing the program.
    window.SetProgress(124);
    window.SetItemText(IDC_PERCENT, " 50.00%");
    ok = Save(window, target, "main-window.png") && ok;
    // The mode menu as it drops down from the bar, the fast link ticked.
    if (QMenu* mode = window.MenuCommand(ID_MENU_MODE)->menu()) {
        mode->popup(window.mapToGlobal(window.MenuBar()->actionGeometry(window.MenuCommand(ID_MENU_MODE)).bottomLeft()));
        ok = Save(*mode, target, "mode-menu.png") && ok;
        mode->hide();
    }

    test::BoxRecorder boxes;
    CSetComDlg settings(fixture.Port.get(), &window, boxes.Runner());
    ok = Save(settings, target, "settings-dialog.png") && ok;

    return ok ? 0 : 1;
}
