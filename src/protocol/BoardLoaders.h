#pragma once
// The loaders a host holds for the loader family a user chose, and which of them
// serves each job: for our own loader Link 2 when the board answers its probe, else
// the classic commands; for an Arduino board its STK500 loader; for auto whichever
// answers, found at the first job and again once the port has been opened anew.

#include "bootloader/BootLoader.h"
#include "protocol/ClassicLink.h"
#include "protocol/ClassicLoader.h"
#include "protocol/Link2Loader.h"
#include "protocol/LoaderChoice.h"
#include "protocol/LoaderDetection.h"
#include "protocol/StkLoader.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavlik {

class BoardLoaders {
public:
    // report shows what only a message box shows. own: how the jobs on our own loader
    // may use Link 2.
    BoardLoaders(LoaderKind kind, ClassicLink& link, std::function<void(const std::string&)> report,
                 const StkLoaderSettings& settings, const OwnLoaderSettings& own = {});
    ~BoardLoaders();
    BoardLoaders(const BoardLoaders&) = delete;
    BoardLoaders& operator=(const BoardLoaders&) = delete;

    // Once per job on the device, before its Begin: the loader that serves a job that
    // needs needs. Our own loader is probed for Link 2 here, unless the user chose the
    // classic commands, the job is a self test of the classic page buffer or mayProbe
    // is false (the self tests); log takes the line that says Link 2 answered.
    BootLoader& ForJob(Abilities needs, const LoaderLog& log, bool mayProbe = true);
    // The loader that served the last job (before the first, the one a job would
    // begin on without a probe).
    BootLoader& Current() { return *current_; }
    const BootLoader& Current() const { return *current_; }
    // The family of the loader that serves (for auto, what was found; Auto before).
    LoaderKind CurrentKind() const;
    // Whether the loader that serves learns the part from the board (the classic
    // commands cannot: they work on the part they are given).
    bool TellsPart() const { return current_ != classic_.get(); }
    // Link 2 where it served the last job; null otherwise.
    const Link2Loader* ServingLink2() const { return current_ == link2_.get() ? link2_.get() : nullptr; }
    // The board has been reset: what was learned of its loader is asked again.
    void Forget()
    {
        classicOnProbeAtOpen_ = -1;
        found_.reset();
        if (link2_)
            link2_->ForgetConfirmedPages();
    }
    // For auto, what the last detection found; nothing before or when none answered.
    const std::optional<DetectedLoader>& Found() const { return found_; }

private:
    BootLoader& Detected(Abilities needs, const LoaderLog& log);
    // Our own loader: Link 2 when it answers the probe, else the classic commands.
    BootLoader& Own(Abilities needs, const LoaderLog& log, bool mayProbe = true);
    // chosen serves the job; Link 2's pages are asked again after a job on another
    // protocol (the classic self tests write flash).
    BootLoader& Serving(BootLoader& chosen);

    LoaderKind kind_;
    ClassicLink& link_;
    OwnLoaderSettings own_;
    std::unique_ptr<ClassicLoader> classic_;
    std::unique_ptr<Link2Loader> link2_;
    std::unique_ptr<StkLoader> stk_;   // the Arduino loader chosen, or found
    std::unique_ptr<StkLoader> other_; // for auto: the other of the two
    std::unique_ptr<LoaderDetector> detector_;
    std::unique_ptr<BootLoader> unanswered_;
    std::optional<DetectedLoader> found_;
    std::string noAnswer_; // why none was found
    int foundAtOpen_ = -1; // the port's Opens() when found_ was found
    // The port's Opens() when our loader last left the probe unanswered; -1: not since
    // the last reset.
    int classicOnProbeAtOpen_ = -1;
    BootLoader* current_ = nullptr;
};

} // namespace tavlik
