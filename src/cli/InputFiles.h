#pragma once
// The input files of a run, loaded before the port is opened, so that a wrong file
// name never touches the port (some boards reset when it opens). Loaded once; the
// runner only copies what a command needs into its own images.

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

    // Before command number index runs: the images as its load left them (with what
    // the loads before it set on the other side, as in the window). Nothing for a
    // command that loads no file.
    void ApplyTo(std::size_t index, MemoryImages& images) const;

private:
    std::map<std::size_t, std::unique_ptr<const MemoryImages>> loaded_;
};

} // namespace tavlik::cli
