#include "cli/InputFiles.h"

namespace tavlik::cli {

void SetFileParts(const CliOptions& options, MemoryImages& images)
{
    images.NamedPart = options.NamedPart;
    images.UnnamedPart = &UnnamedFilePart(options.Loader);
}

bool InputFiles::Load(const CliOptions& options, JobEvents& events)
{
    // What the loads have set so far: a program load keeps the EEPROM side, and back.
    auto images = std::make_unique<MemoryImages>();
    SetFileParts(options, *images);
    for (std::size_t index = 0; index < options.Commands.size(); ++index) {
        const CliCommand& command = options.Commands[index];
        const CommandEntry& entry = *command.Entry;
        if (entry.LoadFirst == nullptr)
            continue;
        if (entry.LoadFirst(*images, events, command.File) == 0)
            return false;
        loaded_[index] = std::make_unique<const MemoryImages>(*images);
    }
    return true;
}

void InputFiles::ApplyTo(std::size_t index, MemoryImages& images) const
{
    if (const auto found = loaded_.find(index); found != loaded_.end())
        images = *found->second;
}

} // namespace tavlik::cli
