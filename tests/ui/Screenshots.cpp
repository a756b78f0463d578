// Grabs the main window and its mode menu in Russian and in English (-en), the port
// settings dialog and a message box into PNG files, for the documentation:
// tavlik_ui_screenshots <directory> [program.hex]. With a program file the window shows
// it loaded. Runs on any Qt platform (offscreen or a real display); QT_SCALE_FACTOR=1.5
// shows it as at 144 DPI.

#include "UiTestSupport.h"
#include "ui/ControlIds.h"
#include "ui/CSetComDlg.h"
#include "ui/CTavlikDlg.h"
#include "ui/WindowLanguage.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

using namespace tavlik;

namespace {

bool Save(QWidget& widget, const QDir& target, const QString& name)
{
    widget.show();
    QApplication::processEvents();
    return widget.grab().save(target.filePath(name));
}

// The main window with the program loaded, its link test and fuse read done and a
// write half way, and its mode menu dropped down; suffix names the language.
bool SaveMainWindow(test::PortFixture& fixture, const QDir& target, const QString& programFile, const QString& suffix)
{
    bool ok = true;
    CTavlikDlg window(fixture.Port.get());
    // The boxes are answered at once; the link test's box is kept as a picture.
    window.SetBoxRunner([&](QMessageBox& box) {
        if (suffix.isEmpty() && box.text().startsWith(QStringLiteral("Boot:")))
            ok = Save(box, target, QStringLiteral("message-box.png")) && ok;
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
    ok = Save(window, target, QStringLiteral("main-window%1.png").arg(suffix)) && ok;
    // The mode menu as it drops down from the bar, the fast link ticked.
    if (QMenu* mode = window.MenuCommand(ID_MENU_MODE)->menu()) {
        mode->popup(window.mapToGlobal(window.MenuBar()->actionGeometry(window.MenuCommand(ID_MENU_MODE)).bottomLeft()));
        ok = Save(*mode, target, QStringLiteral("mode-menu%1.png").arg(suffix)) && ok;
        mode->hide();
    }
    if (suffix.isEmpty()) {
        test::BoxRecorder boxes;
        CSetComDlg settings(fixture.Port.get(), &window, boxes.Runner());
        ok = Save(settings, target, QStringLiteral("settings-dialog.png")) && ok;
    }
    return ok;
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
    bool ok = SaveMainWindow(fixture, target, programFile, QString());
    if (!UseWindowLanguage(application, WindowLanguage::English))
        return 1;
    ok = SaveMainWindow(fixture, target, programFile, QStringLiteral("-en")) && ok;
    return ok ? 0 : 1;
}
