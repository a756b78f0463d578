// tavlik: the window program.

#include "app/CTavlikApp.h"
#include "app/WindowCommandLine.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    const tavlik::WindowCommandLine options = tavlik::ParseWindowCommandLine(argc, argv);
    if (options.Answer) {
        std::fputs(options.Answer->c_str(), stdout);
        return 0;
    }
    if (options.Error) {
        std::fputs(options.Error->c_str(), stderr);
        return 2;
    }
    // Has to exist before applicationFilePath is called, which needs the application object. Being
    // declared before app, it is also destroyed after it, so Qt is still there while app is torn
    // down.
    QApplication application(argc, argv);
    QString title = tavlik::FileTitle(QCoreApplication::applicationFilePath());
    QCoreApplication::setApplicationName(title);
    tavlik::CTavlikApp app(title, options.Language);
    return app.InitInstance();
}
