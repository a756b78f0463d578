#pragma once
// The loaders a host holds for the loader family a user chose, and which of them
// serves each job: for our own loader Link 2 when the board answers its probe, else
// the classic commands; for an Arduino board its STK500 loader.

#include "bootloader/BootLoader.h"
#include "protocol/BootLink.h"
#include "protocol/ClassicLoader.h"
#include "protocol/Link2Loader.h"
#include "protocol/LoaderChoice.h"
#include "protocol/StkLoader.h"

#include <functional>
#include <memory>
#include <string>

namespace tavlik {

class BoardLoaders {
public:
    // report shows what only a message box shows. own: how the jobs on our own loader
    // may use Link 2.
    BoardLoaders(LoaderKind kind, BootLink& link, std::function<void(const std::string&)> report,
                 const StkLoaderSettings& settings, const OwnLoaderSettings& own = {});
    BoardLoaders(const BoardLoaders&) = delete;
    BoardLoaders& operator=(const BoardLoaders&) = delete;

    // Once per job on the device, before its Begin: the loader that serves a job that
    // needs needs. Our own loader is probed for Link 2 here, unless the user chose the
    // classic commands or the job is a self test of the classic page buffer; log takes
    // the line that says Link 2 answered.
    BootLoader& ForJob(Abilities needs, const LoaderLog& log);
    // The loader that served the last job (before the first, the one a job would
    // begin on without a probe).
    BootLoader& Current() { return *current_; }
    const BootLoader& Current() const { return *current_; }

private:
    OwnLoaderSettings own_;
    std::unique_ptr<ClassicLoader> classic_;
    std::unique_ptr<Link2Loader> link2_;
    std::unique_ptr<BootLoader> stk_;
    BootLoader* current_ = nullptr;
};

} // namespace tavlik
