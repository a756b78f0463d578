// Makes the pictures of docs/screenshots and their list (ScreenshotSet.h):
// tavlik_ui_screenshots <directory> [program.hex]; without a program file, the
// examples' blink.hex. Runs on any Qt platform (offscreen or a real display);
// QT_SCALE_FACTOR=1.5 shows it as at 144 DPI.

#include "ScreenshotSet.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavlik"));
    const QDir target(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    const QString program = QFileInfo(argc > 2 ? QString::fromLocal8Bit(argv[2])
                                               : QStringLiteral(TAVLIK_SOURCE_DIR "/examples/blink.hex"))
                                .absoluteFilePath();
    tavlik::test::ScreenshotSet pictures(target);
    return pictures.Make(program) ? 0 : 1;
}
