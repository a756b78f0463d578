#include "cli/Commands.h"

#include "parts/SameLetters.h"

namespace tavlik::cli {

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
