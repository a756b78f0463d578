// Grabs the main window and the port settings dialog into PNG files, for the
// documentation: tavlik_ui_screenshots <directory>. Runs on any Qt platform
// (offscreen or a real display).

#include "UiTestSupport.h"
#include "jobs/ControlIds.h"
#include "ui/CSetComDlg.h"
#include "ui/CTavlikDlg.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

using namespace tavlik;

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavlik"));
    QDir target(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));

    test::PortFixture fixture({"/dev/ttyUSB0", "/dev/ttyS0", "/run/user/1000/tavlik/sim0"},
                              "[RS-232]\nComPortNumber=0\nPortName=/dev/ttyUSB0\n");
    test::BoxRecorder boxes;

    CTavlikDlg window(fixture.Port.get());
    window.SetBoxRunner(boxes.Runner());
    window.RunCommand(IDC_LINK_TEST);
    window.AppendLog("Data file read success\nNumBytes=2048\r\n");
    window.SetProgress(124);
    window.SetItemText(IDC_PERCENT, " 50.00%");
    window.show();
    QApplication::processEvents();
    bool ok = window.grab().save(target.filePath(QStringLiteral("main-window.png")));

    CSetComDlg settings(fixture.Port.get(), &window, boxes.Runner());
    settings.show();
    QApplication::processEvents();
    ok = settings.grab().save(target.filePath(QStringLiteral("settings-dialog.png"))) && ok;

    return ok ? 0 : 1;
}
