#include "protocol/LoaderChoice.h"

#include "parts/PartTable.h"
#include "parts/SameLetters.h"

#include <algorithm>

namespace tavlik {
namespace {

struct LoaderName {
    const char* Name;
    LoaderKind Kind;
};

// Every name a loader is known by, the main one of each kind first.
constexpr LoaderName kNames[] = {
    {"classic", LoaderKind::Classic}, {"arduino", LoaderKind::Arduino}, {"wiring", LoaderKind::Wiring},
    {"auto", LoaderKind::Auto},       {"optiboot", LoaderKind::Arduino}, {"stk500v1", LoaderKind::Arduino}, {"stk500v2", LoaderKind::Wiring},
};

} // namespace

std::string LoaderNameList()
{
    std::string text;
    for (std::size_t i = 0; i < std::size(kNames); ++i)
        text += std::string(i == 0 ? "" : i + 1 == std::size(kNames) ? " or " : ", ") + kNames[i].Name;
    return text;
}

std::optional<LoaderKind> LoaderKindNamed(std::string_view name)
{
    for (const LoaderName& known : kNames) {
        if (SameLetters(known.Name, name))
            return known.Kind;
    }
    return std::nullopt;
}

const char* MainLoaderName(LoaderKind kind)
{
    for (const LoaderName& known : kNames) {
        if (known.Kind == kind)
            return known.Name;
    }
    return "classic";
}

const Part& UnnamedFilePart(LoaderKind kind)
{
    static constexpr const Part& kLargest = *std::ranges::max_element(kParts, {}, &Part::FlashSize);
    return ResetsBoardItself(kind) ? kLargest : kClassicPart;
}

bool ParseProtocolChoice(std::string_view text, ProtocolChoice& choice)
{
    if (text == "auto")
        choice = ProtocolChoice::Auto;
    else if (text == "classic")
        choice = ProtocolChoice::Classic;
    else
        return false;
    return true;
}

} // namespace tavlik
