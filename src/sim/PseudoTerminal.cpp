#include "sim/PseudoTerminal.h"

#include "line/LineTermios.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tavlik::sim {

PseudoTerminal::~PseudoTerminal()
{
    if (slave_ >= 0)
        close(slave_);
    if (master_ >= 0)
        close(master_);
}

bool PseudoTerminal::Open(std::string& error)
{
    // Reads errno, so it has to be called directly after the step that failed.
    auto fail = [&](const char* what) {
        error = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0)
        return fail("cannot open a pseudo-terminal");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0)
        return fail("cannot unlock the pseudo-terminal");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0)
        return fail("cannot name the pseudo-terminal");
    slavePath_ = name;
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (slave_ < 0)
        return fail("cannot open the pseudo-terminal's slave");
    LineSettings settings;
    settings.BaudRate = 9600;
    settings.Parity = 2;
    settings.StopBits = 2;
    if (!ApplyLineSettings(slave_, settings))
        return fail("cannot set the pseudo-terminal raw");
    return true;
}

} // namespace tavlik::sim
