#pragma once
// The application object of tavlik: creates the serial port object, runs the main
// window modally, then deletes the port object, which saves the port settings.

#include "line/Clock.h"
#include "rs232/CRs232.h"
#include "rs232/DeviceFactory.h"
#include "portnames/PortListing.h"
#include "ui/WindowLanguage.h"

#include <QString>

#include <memory>
#include <optional>

namespace tavlik {

class CTavlikApp {
public:
    // title: the executable's file title; it names the message boxes and the profile.
    // language: the command line's choice, which goes before the profile's.
    explicit CTavlikApp(QString title, std::optional<WindowLanguage> language = std::nullopt);
    ~CTavlikApp();

    // The whole run: port, window, settings saved. Answers the exit code.
    int InitInstance();

    // Start-up step 2 alone, for tests that drive the window themselves.
    CRs232& CreatePort();
    // Puts the window's language into the application, before the window is built: the
    // command line's, else the profile's (read by CreatePort). Says on stderr when the
    // English texts are missing; the window is Russian then.
    WindowLanguage ChooseLanguage();
    // Deletes the port object; its destructor saves the settings and closes the port.
    void DeletePort() { Port.reset(); }

    std::unique_ptr<CRs232> Port;

private:
    QString title_;
    std::optional<WindowLanguage> language_;
    SystemClock clock_;
    StandardDeviceFactory devices_;
    SystemPortLister ports_;
};

// The file title of a path: its name without directory and last extension.
QString FileTitle(const QString& path);

} // namespace tavlik
