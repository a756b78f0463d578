#include "portnames/PortListing.h"

#include "portnames/SimulatorDirectoryCheck.h"
#include "portnames/SimulatorLink.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace tavlik {
namespace {

std::vector<std::string> DirectoryEntries(const std::string& path)
{
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The name split into the part before its trailing digits and their value.
struct NameParts {
    std::string Stem;
    unsigned long long Number = 0;
    bool HasNumber = false;
};

NameParts SplitName(const std::string& name)
{
    NameParts parts;
    std::size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
        --digits;
    // Up to 18 digits fit; longer numbers sort by their text.
    parts.Stem = name.substr(0, digits);
    if (digits < name.size() && name.size() - digits <= 18) {
        parts.Number = std::strtoull(name.c_str() + digits, nullptr, 10);
        parts.HasNumber = true;
    } else {
        parts.Stem = name;
    }
    return parts;
}

int KindRank(const std::string& name)
{
    if (StartsWith(name, "ttyACM"))
        return 0;
    if (StartsWith(name, "ttyUSB"))
        return 1;
    if (StartsWith(name, "ttyS") && SplitName(name).Stem == "ttyS")
        return 2;
    return 3;
}

bool ComesBefore(const std::string& a, const std::string& b)
{
    const NameParts pa = SplitName(a);
    const NameParts pb = SplitName(b);
    return std::tie(pa.Stem, pa.HasNumber, pa.Number, a) < std::tie(pb.Stem, pb.HasNumber, pb.Number, b);
}

// An on-board UART is listed even when no chip answers at its address; the driver
// then reports its type as 0.
bool UartPresent(const std::string& ttyDirectory)
{
    std::ifstream typeFile(ttyDirectory + "/type");
    int type = -1;
    if (!(typeFile >> type))
        return true; // no type to go by: another driver's port
    return type != 0;
}

// Kernel names of the real ports, in listing order.
std::vector<std::string> RealPortNames(const std::string& sysRoot)
{
    const std::string classDirectory = sysRoot + "/class/tty";
    std::vector<std::string> names;
    for (const std::string& name : DirectoryEntries(classDirectory)) {
        const std::string ttyDirectory = classDirectory + "/" + name;
        // Virtual terminals, the console and pseudo-terminals have no device behind them.
        if (!Exists(ttyDirectory + "/device"))
            continue;
        if (KindRank(name) == 2 && !UartPresent(ttyDirectory))
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int ra = KindRank(a);
        const int rb = KindRank(b);
        return ra != rb ? ra < rb : ComesBefore(a, b);
    });
    return names;
}

// One line of a sysfs attribute, without bytes that could steer a terminal: a USB
// device chooses its own texts.
std::string Attribute(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    std::string clean;
    for (const char c : line) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            clean += c;
    }
    return clean;
}

std::string LowerCase(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The USB device a tty hangs from: the nearest directory above its device with the
// vendor id (the interface, for ACM; the interface's child, for USB serial adapters).
void AddUsbDetails(const std::string& sysRoot, const std::string& kernelName, PortDetails& details)
{
    char* real = realpath((sysRoot + "/class/tty/" + kernelName + "/device").c_str(), nullptr);
    if (real == nullptr)
        return;
    std::string directory = real;
    std::free(real);
    for (int level = 0; level < 6 && directory.size() > 1; ++level) {
        if (Exists(directory + "/idVendor")) {
            details.VendorId = LowerCase(Attribute(directory + "/idVendor"));
            details.ProductId = LowerCase(Attribute(directory + "/idProduct"));
            details.Serial = Attribute(directory + "/serial");
            details.Product = Attribute(directory + "/product");
            return;
        }
        directory = directory.substr(0, directory.rfind('/'));
    }
}

// kernel name -> its by-id link; the first in name order when there are several.
std::vector<std::pair<std::string, std::string>> ByIdLinks(const std::string& devRoot)
{
    const std::string directory = devRoot + "/serial/by-id";
    std::vector<std::string> entries = DirectoryEntries(directory);
    std::sort(entries.begin(), entries.end());
    std::vector<std::pair<std::string, std::string>> links;
    for (const std::string& entry : entries) {
        char target[4096];
        const ssize_t length = readlink((directory + "/" + entry).c_str(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        const std::string text(target, std::size_t(length));
        links.emplace_back(text.substr(text.rfind('/') + 1), directory + "/" + entry);
    }
    return links;
}

bool IsCharacterDevice(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::vector<std::string> RunningSimulators(const std::string& directory)
{
    std::vector<std::pair<unsigned long long, std::string>> found;
    // Only a folder that nobody else can write is trusted.
    if (!SimulatorDirectoryProblem(directory).empty())
        return {};
    const std::string suffix = ".lock";
    for (const std::string& name : DirectoryEntries(directory)) {
        if (!StartsWith(name, "sim") || name.size() <= 3 + suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string number = name.substr(3, name.size() - 3 - suffix.size());
        if (number.size() > 18 || !std::all_of(number.begin(), number.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c)) != 0;
            }))
            continue;
        const std::string link = directory + "/sim" + number;
        if (SimulatorLockHeld(SimulatorLockPath(link)) && IsCharacterDevice(link))
            found.emplace_back(std::strtoull(number.c_str(), nullptr, 10), link);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> links;
    for (auto& entry : found)
        links.push_back(std::move(entry.second));
    return links;
}

} // namespace

SystemPortLister::SystemPortLister(std::string sysRoot, std::string devRoot, std::string simulatorDirectory)
    : sysRoot_(std::move(sysRoot)), devRoot_(std::move(devRoot)), simulatorDirectory_(std::move(simulatorDirectory))
{
}

std::vector<std::string> SystemPortLister::List()
{
    std::vector<std::string> ports;
    for (PortDetails& port : Describe())
        ports.push_back(std::move(port.Name));
    return ports;
}

std::vector<PortDetails> SystemPortLister::Describe()
{
    std::vector<PortDetails> ports;
    const auto byId = ByIdLinks(devRoot_);
    for (const std::string& kernelName : RealPortNames(sysRoot_)) {
        PortDetails details;
        details.Name = devRoot_ + "/" + kernelName;
        const auto link = std::find_if(byId.begin(), byId.end(), [&](const auto& l) { return l.first == kernelName; });
        if (link != byId.end())
            details.ById = link->second;
        AddUsbDetails(sysRoot_, kernelName, details);
        ports.push_back(std::move(details));
    }
    for (std::string& simulator :
         RunningSimulators(simulatorDirectory_.empty() ? SimulatorDirectory() : simulatorDirectory_))
        ports.push_back({std::move(simulator), {}, {}, {}, {}, {}});
    return ports;
}

std::string SimulatorDirectory()
{
    // A relative XDG_RUNTIME_DIR is invalid and ignored.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/tavlik";
    return "/tmp/tavlik-" + std::to_string(getuid());
}

} // namespace tavlik
