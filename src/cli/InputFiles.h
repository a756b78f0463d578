#pragma once
// The input files of a run, loaded before the port is opened, so that a wrong file
// name never touches the port (some boards reset when it opens). Loaded once; each
// port's runner copies what a command loaded into its own images before the job.
// With --loader auto and no --part, each file is loaded twice, for the largest part
// and for the classic part, and the report of the one that counts is shown once the
// board has said whether it names its part.

#include "cli/CommandLine.h"
#include "host/HeldReport.h"
#include "host/JobEvents.h"
#include "image/MemoryImages.h"

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

namespace tavlik::cli {

// The part the options name for the files, and the one they load for when none is.
void SetFileParts(const CliOptions& options, MemoryImages& images);

// One line for a file that failed to load for the classic part but fits a larger one,
// with no part named: it names the smallest part the file fits and --part. Empty when
// no part of the table takes the file either.
std::string LargerPartLine(InputFile file, const std::string& path);

class InputFiles {
public:
    // Runs the loader of every command that loads a FILE, in command order, for the
    // part of the options, with the loaders' usual texts on events. False at the first
    // file that fails to load; the files after it are not loaded. Where the part is
    // the board's to tell, the texts of a file that loads wait for ApplyTo.
    bool Load(const CliOptions& options, JobEvents& events);

    // Before command number index runs: its file into images, which keep what the
    // commands before it loaded into the other file's image, as in the window. The
    // commands run in order, and no job changes an input image. Nothing for a command
    // that loads no file. partTold: whether the loader that serves the command names
    // its part; where the texts waited, the load that counts shows its texts on events
    // now, and false means that load failed (the classic part's rules refuse the file).
    bool ApplyTo(std::size_t index, MemoryImages& images, JobEvents& events, bool partTold) const;

private:
    struct Load1 {
        std::unique_ptr<const MemoryImages> Images;
        HeldReport Report;
        bool Ok = false;
    };
    struct LoadedFile {
        InputFile File;
        std::unique_ptr<const MemoryImages> Images;
        // For a board that may or may not name its part: the load for the classic part.
        std::unique_ptr<Load1> Held;
        std::unique_ptr<Load1> Classic;
    };
    std::map<std::size_t, LoadedFile> loaded_;
};

} // namespace tavlik::cli
