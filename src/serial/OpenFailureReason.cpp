#include "serial/OpenFailureReason.h"

#include "serial/PortNames.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavlik {
namespace {

// The name of the group owning path; empty when unknown or when it is root's, which a
// user is not told to join.
std::string OwningGroup(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || st.st_gid == 0)
        return {};
    long size = sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    group entry {};
    group* found = nullptr;
    if (getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return found->gr_name;
}

std::string Advice(const std::string& portName, int errorCode)
{
    std::string device = DevicePathForPort(portName);
    if (device.empty())
        device = portName;
    switch (errorCode) {
    case EACCES:
    case EPERM: {
        const std::string group = OwningGroup(device);
        if (!group.empty())
            return "add your user to the group " + group + " that owns " + device + ", then log in again.";
        return "add your user to the group that owns " + device + " (usually dialout), then log in again.";
    }
    case ENOENT:
    case ENXIO:
        return device + " does not exist.";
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

std::string OpenFailureReason(const std::string& portName, int errorCode)
{
    std::string line = "\nSystem: ";
    line += errorCode != 0 ? std::strerror(errorCode) : "the port did not open";
    line += " (errno " + std::to_string(errorCode) + ")";
    const std::string advice = Advice(portName, errorCode);
    if (!advice.empty())
        line += ": " + advice;
    else
        line += ".";
    return line;
}

} // namespace tavlik
