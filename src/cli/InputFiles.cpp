#include "cli/InputFiles.h"

#include "image/FileLoaders.h"

namespace tavlik::cli {

void SetFileParts(const CliOptions& options, MemoryImages& images)
{
    images.NamedPart = options.NamedPart;
    images.UnnamedPart = &UnnamedFilePart(options.Loader);
}

bool InputFiles::Load(const CliOptions& options, JobEvents& events)
{
    for (std::size_t index = 0; index < options.Commands.size(); ++index) {
        const CliCommand& command = options.Commands[index];
        if (!command.Entry->LoadsFile)
            continue;
        // Each file loads into images of its own, where it stays: a command copies it
        // from there once, into the images its job runs on.
        auto images = std::make_unique<MemoryImages>();
        SetFileParts(options, *images);
        if (LoadInputFile(*command.Entry->LoadsFile, *images, events, command.File) == 0)
            return false;
        loaded_[index] = {*command.Entry->LoadsFile, std::move(images)};
    }
    return true;
}

void InputFiles::ApplyTo(std::size_t index, MemoryImages& images) const
{
    if (const auto found = loaded_.find(index); found != loaded_.end())
        CopyLoadedFile(found->second.File, *found->second.Images, images);
}

} // namespace tavlik::cli
