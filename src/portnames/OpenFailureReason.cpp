#include "portnames/OpeningUser.h"

#include "portnames/AccountNames.h"
#include "portnames/PortNames.h"
#include "portnames/RemotePortName.h"
#include "portnames/SimulatorLink.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlik {
namespace {

constexpr const char* kNoSuchDevice = "no such device; `tavlik-cli ports` lists the ports.";

std::string ModeAndOwner(const struct stat& st)
{
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    return std::string("mode ") + mode + ", owner " + UserName(st.st_uid);
}

bool InGroup(const OpeningUser& user, gid_t gid)
{
    return user.Gid == gid || std::find(user.Groups.begin(), user.Groups.end(), gid) != user.Groups.end();
}

// The permission bits that apply to the user, shifted down to the "other" position:
// the owner's when the user owns the file, else the group's for a member, else the
// others'. Root passes every test here.
bool Allows(const OpeningUser& user, const struct stat& st, mode_t wanted)
{
    if (user.Uid == 0)
        return true;
    mode_t bits = st.st_mode & 07;
    if (st.st_uid == user.Uid)
        bits = (st.st_mode >> 6) & 07;
    else if (InGroup(user, st.st_gid))
        bits = (st.st_mode >> 3) & 07;
    return (bits & wanted) == wanted;
}

// Why the device at this path cannot be reached or opened, as far as stat can tell.
std::optional<std::string> PathAdvice(const std::string& device, const OpeningUser& user, int errorCode)
{
    // Every folder on the way must exist and be searchable.
    for (std::size_t slash = device.find('/', 1); slash != std::string::npos; slash = device.find('/', slash + 1)) {
        const std::string folder = device.substr(0, slash);
        struct stat st {};
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return std::string(kNoSuchDevice);
        if (!Allows(user, st, S_IXOTH))
            return "the folder " + folder + " cannot be searched by your user (" + ModeAndOwner(st) + ").";
    }
    struct stat st {};
    if (stat(device.c_str(), &st) != 0)
        return std::string(kNoSuchDevice);
    if (errorCode != EACCES && errorCode != EPERM)
        return std::nullopt;
    if (Allows(user, st, S_IROTH | S_IWOTH))
        return std::nullopt; // the mode allows it: something else refused
    if (st.st_uid == user.Uid)
        return device + " is yours, but its " + ModeAndOwner(st) + " does not let you read and write it.";
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP))
        return "add your user to the group " + GroupName(st.st_gid) + " that owns " + device +
               ", then log in again.";
    if (st.st_uid == 0)
        return device + " has " + ModeAndOwner(st) + ": only root can open it.";
    const std::string owner = UserName(st.st_uid);
    return device + " has " + ModeAndOwner(st) + ": only " + owner + " and root can open it.";
}

// A port on another machine: which of the ways a connection fails it was.
std::string RemoteAdvice(const std::string& portName, int errorCode)
{
    std::string problem;
    const std::optional<RemotePortName> name = ParseRemotePortName(portName, problem);
    if (!name)
        return "the name is not rfc2217://HOST:PORT[?connect-timeout=SECONDS]: " + problem + ".";
    const std::string host = name->Host;
    const std::string port = std::to_string(unsigned(name->Port));
    switch (errorCode) {
    case ENXIO: return "the host name " + host + " is not known.";
    case ECONNREFUSED: return host + " refused the connection: nothing serves port " + port + " there.";
    case ETIMEDOUT: {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", double(name->ConnectTimeoutMicros) / 1e6);
        return host + " did not answer within " + seconds +
               " s (the port name's connect-timeout=SECONDS sets the wait).";
    }
    case EHOSTUNREACH:
    case ENETUNREACH: return host + " cannot be reached from this machine.";
    case ECONNRESET:
        return host + " closed the connection on port " + port + " at once (another client may hold it).";
    case EIO: return "the connection to " + host + " failed, and the network library does not say why.";
    default: return {};
    }
}

std::string Advice(const std::string& portName, int errorCode, const OpeningUser& user)
{
    if (IsRemotePortName(portName))
        return RemoteAdvice(portName, errorCode);
    std::string device = DevicePathForPort(portName);
    if (device.empty())
        device = portName;
    if (const auto refused = SimulatorLinkRefused(device, user.Uid); refused && refused->Error == errorCode)
        return refused->Reason;
    switch (errorCode) {
    case EACCES:
    case EPERM:
    case ENOENT:
    case ENXIO:
        if (!device.empty() && device.front() == '/') {
            if (const std::optional<std::string> advice = PathAdvice(device, user, errorCode))
                return *advice;
        }
        if (errorCode == ENOENT)
            return kNoSuchDevice;
        return errorCode == ENXIO ? device + " has no device behind it." : std::string();
    case EBUSY:
        return "another program has " + device + " open.";
    case ENOTTY:
        return device + " is not a serial device.";
    case ENODEV:
        if (portName == kVirtualPortName)
            return "this program has no virtual device.";
        return device + " has no device behind it.";
    default:
        return {};
    }
}

} // namespace

OpeningUser OpeningUser::Current()
{
    OpeningUser user;
    user.Uid = geteuid();
    user.Gid = getegid();
    const int count = getgroups(0, nullptr);
    if (count > 0) {
        user.Groups.resize(std::size_t(count));
        const int got = getgroups(count, user.Groups.data());
        user.Groups.resize(got > 0 ? std::size_t(got) : 0);
    }
    return user;
}

std::string OpenFailureReason(const std::string& portName, int errorCode)
{
    return OpenFailureReason(portName, errorCode, OpeningUser::Current());
}

std::string OpenFailureReason(const std::string& portName, int errorCode, const OpeningUser& user)
{
    std::string line = "\nSystem: ";
    line += errorCode != 0 ? std::strerror(errorCode) : "the port did not open";
    line += " (errno " + std::to_string(errorCode) + ")";
    const std::string advice = Advice(portName, errorCode, user);
    if (!advice.empty())
        line += ": " + advice;
    else
        line += ".";
    return line;
}

} // namespace tavlik
