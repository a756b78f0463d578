#include "rs232/SettingsCheck.h"

#include "portnames/PortNames.h"
#include "rs232/LineRates.h"

namespace tavlik {
namespace {

constexpr const char* kPortNameKey = "PortName";
// The profile's mark for a key that holds nothing.
constexpr int kAbsent = -1;

std::string Problem(const Profile& profile, const std::string& what)
{
    return "Port not opened: profile " + profile.Path() + ": " + what;
}

std::string PortProblem(const Profile& profile)
{
    std::string text;
    if (!profile.GetString(kSettingsSection, "ComPortNumber", text) || text.find_first_not_of(" \t\r") == std::string::npos)
        return Problem(profile, std::string("no ComPortNumber in [") + kSettingsSection + "]");
    int number = 0;
    if (!ParsePlainDecimal(text, number))
        return Problem(profile, "ComPortNumber=" + text + " is not a port number");
    std::string savedName;
    if (profile.GetString(kSettingsSection, kPortNameKey, savedName) && !savedName.empty() && number >= 0 &&
        unsigned(number) == PortNumberOfName(savedName))
        return {};
    if (number < 1 || number > kMaxComPortNumber)
        return Problem(profile, "ComPortNumber=" + text + " names no port (1 to " + std::to_string(kMaxComPortNumber) + ")");
    return {};
}

std::string RateProblem(const Profile& profile)
{
    std::string text;
    if (!profile.GetString(kSettingsSection, "BaudRate", text) || text.find_first_not_of(" \t\r") == std::string::npos)
        return {};
    int rate = 0;
    if (ParsePlainDecimal(text, rate) && (rate == kAbsent || IsAcceptedLineRate(rate)))
        return {};
    return Problem(profile, "BaudRate=" + text + " is not a line rate (" + AcceptedLineRates() + ")");
}

} // namespace

std::string ProfileSettingsProblem(const Profile& profile, bool portGiven, bool rateGiven)
{
    if (!profile.Refusal().empty())
        return portGiven ? std::string() : "Port not opened: profile " + profile.Path() + " not read: " + profile.Refusal();
    if (!profile.Exists())
        return {};
    if (!portGiven) {
        if (std::string problem = PortProblem(profile); !problem.empty())
            return problem;
    }
    return rateGiven ? std::string() : RateProblem(profile);
}

} // namespace tavlik
