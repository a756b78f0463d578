/*
 * Ties one run together: the port object is built, the language chosen, the window run modally,
 * and the port deleted again. The order matters, because the language choice reads the profile
 * through the port object. That object receives pointers to the clock, device factory and port
 * lister held here, so they must stay alive while it is in use.
 */
#include "app/CTavlikApp.h"

#include "host/BoxFlags.h"
#include "profile/Profile.h"
#include "emulator/VirtualBoards.h"
#include "ui/CTavlikDlg.h"
#include "ui/MessageBoxes.h"
#include "ui/WindowMode.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

namespace tavlik {

QString FileTitle(const QString& path) { return QFileInfo(path).completeBaseName(); }

CTavlikApp::CTavlikApp(QString title, std::optional<WindowLanguage> language)
    : title_(std::move(title)), language_(language),
      // "virtual" is the board of the loader the profile names when it opens: our loader,
      // an Uno with optiboot or a Mega 2560 with its stock loader.
      devices_(clock_, [this] {
          // The profile is opened anew at each call, so the loader family saved by then decides
          // which board is built.
          const Profile profile(DefaultProfilePath(title_.toStdString()));
          return emulator::MakeVirtualBoard(MainLoaderName(LoadWindowMode(profile).Family));
      })
{
}

CTavlikApp::~CTavlikApp() = default;

CRs232& CTavlikApp::CreatePort()
{
    PortEnvironment environment;
    environment.Devices = &devices_;
    environment.Time = &clock_;
    environment.ProfilePath = DefaultProfilePath(title_.toStdString());
    environment.ShowStatus = [](const std::string& report) {
        ShowMessageBox(QApplication::activeWindow(), report, MB_OK | MB_ICONWARNING, {});
    };
    environment.Ports = &ports_;
    Port = std::make_unique<CRs232>(std::move(environment));
    return *Port;
}

WindowLanguage CTavlikApp::ChooseLanguage()
{
    // value_or evaluates its argument even when the command line gave a language, so Port must
    // exist here in either case.
    const WindowLanguage wanted = language_.value_or(LoadWindowLanguage(Port->LoadedProfile()));
    if (UseWindowLanguage(*QCoreApplication::instance(), wanted))
        return wanted;
    std::fprintf(stderr, "tavlik: the English texts (%s) are not in %s; the window stays Russian\n",
                 kEnglishCatalogue, CatalogueDirectories().join(QStringLiteral(", ")).toLocal8Bit().constData());
    UseWindowLanguage(*QCoreApplication::instance(), WindowLanguage::Russian);
    return WindowLanguage::Russian;
}

int CTavlikApp::InitInstance()
{
    CreatePort();
    ChooseLanguage();
    auto window = std::make_unique<CTavlikDlg>(Port.get());
    window->exec();
    // The window still holds the raw port pointer at this point, so nothing in its destruction may
    // use the port.
    DeletePort();
    window.reset();
    return 0;
}

} // namespace tavlik
