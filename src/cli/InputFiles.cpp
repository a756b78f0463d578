#include "cli/InputFiles.h"

#include "image/FileLoaders.h"
#include "parts/PartTable.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace tavlik::cli {
namespace {

// The board tells the part: the files wait for it.
bool PartFromBoard(const CliOptions& options)
{
    return options.Loader == LoaderKind::Auto && options.NamedPart == nullptr;
}

} // namespace

void SetFileParts(const CliOptions& options, MemoryImages& images)
{
    images.NamedPart = options.NamedPart;
    images.UnnamedPart = &UnnamedFilePart(options.Loader);
}

std::string LargerPartLine(InputFile file, const std::string& path)
{
    std::vector<const Part*> parts;
    for (const Part& part : kParts)
        parts.push_back(&part);
    std::stable_sort(parts.begin(), parts.end(), [file](const Part* a, const Part* b) {
        return file == InputFile::Program ? a->FlashSize < b->FlashSize : a->EepromSize < b->EepromSize;
    });
    for (const Part* part : parts) {
        auto images = std::make_unique<MemoryImages>();
        images->NamedPart = part;
        NullJobEvents quiet;
        if (LoadInputFile(file, *images, quiet, path) == 0)
            continue;
        std::string option = part->Name;
        std::transform(option.begin(), option.end(), option.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        return "The file fits a larger part than the classic one; name the part with --part (the " +
               std::string(part->Name) + ": --part " + option + ")\r\n";
    }
    return {};
}

bool InputFiles::Load(const CliOptions& options, JobEvents& events)
{
    for (std::size_t index = 0; index < options.Commands.size(); ++index) {
        const CliCommand& command = options.Commands[index];
        if (!command.Entry->LoadsFile)
            continue;
        const InputFile file = *command.Entry->LoadsFile;
        // Each file loads into images of its own, where it stays: a command copies it
        // from there once, into the images its job runs on.
        auto images = std::make_unique<MemoryImages>();
        SetFileParts(options, *images);
        if (!PartFromBoard(options) || !command.Entry->NeedsDevice) {
            if (LoadInputFile(file, *images, events, command.File) == 0) {
                if (options.NamedPart == nullptr && &UnnamedFilePart(options.Loader) == &kClassicPart)
                    if (const std::string line = LargerPartLine(file, command.File); !line.empty())
                        events.Log(line);
                return false;
            }
            loaded_[index] = {file, std::move(images), nullptr, nullptr};
            continue;
        }
        auto held = std::make_unique<Load1>();
        held->Ok = LoadInputFile(file, *images, held->Report, command.File) != 0;
        if (!held->Ok) {
            // A file that loads for no part fails before the port opens, as always.
            held->Report.ShowOn(events);
            return false;
        }
        held->Images = std::move(images);
        auto classic = std::make_unique<Load1>();
        auto classicImages = std::make_unique<MemoryImages>();
        classicImages->UnnamedPart = &kClassicPart;
        classic->Ok = LoadInputFile(file, *classicImages, classic->Report, command.File) != 0;
        if (const std::string line = classic->Ok ? std::string() : LargerPartLine(file, command.File); !line.empty())
            classic->Report.Log(line);
        classic->Images = std::move(classicImages);
        loaded_[index] = {file, nullptr, std::move(held), std::move(classic)};
    }
    return true;
}

bool InputFiles::ApplyTo(std::size_t index, MemoryImages& images, JobEvents& events, bool partTold) const
{
    const auto found = loaded_.find(index);
    if (found == loaded_.end())
        return true;
    const LoadedFile& loaded = found->second;
    if (!loaded.Held) {
        CopyLoadedFile(loaded.File, *loaded.Images, images);
        return true;
    }
    const Load1& counts = partTold ? *loaded.Held : *loaded.Classic;
    counts.Report.ShowOn(events);
    if (counts.Ok)
        CopyLoadedFile(loaded.File, *counts.Images, images);
    return counts.Ok;
}

} // namespace tavlik::cli
