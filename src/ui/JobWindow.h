#pragma once
// The window's side of the job events: what a job or a load reports, shown as the main
// window shows it (its boxes, log, progress bar and percent label, lock boxes, file
// boxes and job buttons), and what it asks, asked in the window's boxes and dialogs.

#include "host/JobEvents.h"
#include "jobs/Jobs.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tavlik {

class CTavlikDlg;

class JobWindow final : public JobEvents {
public:
    explicit JobWindow(CTavlikDlg& window) : window_(window) {}

    // What the window gives a job: the lock boxes, the mode's file pages; no save
    // path, so that a read-to-file job asks for one.
    JobInput Input() const;

    void UnitDone(const JobProgress& progress) override;
    void AllUnitsDone() override;
    void Log(const std::string& text) override;
    void Result(const JobResult& result) override;
    bool Ask(const std::string& question) override;
    bool ChoosePath(const FileDialogRequest& request, std::string& path) override;
    // The save dialog has asked before it returned an existing name.
    bool ReplaceExistingFile(const std::string&) override { return true; }
    void InputOpened(InputFile file, const std::string& path) override;
    void InputLoaded(InputFile file, bool loaded) override;

    // The versions the link test read, once it has.
    const std::optional<std::array<std::uint8_t, 4>>& Versions() const { return versions_; }

private:
    // Every text of a job reaches the window through here, in the window's language.
    static std::string Shown(const std::string& text);

    CTavlikDlg& window_;
    std::optional<std::array<std::uint8_t, 4>> versions_;
};

} // namespace tavlik
