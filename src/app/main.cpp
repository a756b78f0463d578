// tavlik: the window program.

#include "app/CTavlikApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QString title = tavlik::FileTitle(QCoreApplication::applicationFilePath());
    QCoreApplication::setApplicationName(title);
    tavlik::CTavlikApp app(title);
    return app.InitInstance();
}
