// tavlik: the window program.

#include "app/CTavlikApp.h"
#include "app/WindowCommandLine.h"
#include "ui/QtTranslations.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (const auto answer = tavlik::WindowCommandLineAnswer(argc, argv)) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    QApplication application(argc, argv);
    tavlik::InstallQtTranslations(application, QLocale());
    // applicationFilePath needs the application object, so the title is worked out only now. app
    // is declared after application and is therefore destroyed before it.
    QString title = tavlik::FileTitle(QCoreApplication::applicationFilePath());
    QCoreApplication::setApplicationName(title);
    tavlik::CTavlikApp app(title);
    return app.InitInstance();
}
