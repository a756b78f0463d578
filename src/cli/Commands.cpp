/*
 * Looks up command line words by linear search: command names must match exactly, lock box names
 * in any case.
 */
#include "cli/Commands.h"

#include <algorithm>
#include <cctype>

namespace tavlik::cli {
namespace {

bool SameLetters(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        // tolower is defined only for EOF and unsigned char values, so a negative char must be
        // converted first.
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

const CommandEntry* FindCommand(std::string_view name)
{
    for (const CommandEntry& entry : AllCommands()) {
        if (name == entry.CommandName)
            return &entry;
    }
    return nullptr;
}

int LockBoxIndex(std::string_view word)
{
    for (std::size_t i = 0; i < kLockBoxNames.size(); ++i) {
        if (SameLetters(word, kLockBoxNames[i]))
            return int(i);
    }
    return -1;
}

} // namespace tavlik::cli
