#pragma once
// The input files of a run, loaded before the port is opened, so that a wrong file
// name never touches the port (some boards reset when it opens). Loaded once; each
// port's runner copies what a command loaded into its own images before the job.

#include "cli/CommandLine.h"
#include "host/JobEvents.h"
#include "image/MemoryImages.h"

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

namespace tavlik::cli {

// The part the options name for the files, and the one they load for when none is.
void SetFileParts(const CliOptions& options, MemoryImages& images);

class InputFiles {
public:
    // Runs the loader of every command that loads a FILE, in command order, for the
    // part of the options, with the loaders' usual texts on events. False at the first
    // file that fails to load; the files after it are not loaded.
    bool Load(const CliOptions& options, JobEvents& events);

    // Before command number index runs: its file into images, which keep what the
    // commands before it loaded into the other file's image, as in the window. The
    // commands run in order, and no job changes an input image. Nothing for a command
    // that loads no file.
    void ApplyTo(std::size_t index, MemoryImages& images) const;

private:
    struct LoadedFile {
        InputFile File;
        std::unique_ptr<const MemoryImages> Images;
    };
    std::map<std::size_t, LoadedFile> loaded_;
};

} // namespace tavlik::cli
