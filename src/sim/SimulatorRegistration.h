#pragma once
// The links through which hosts find a running tavlik-sim: "sim<N>" in the known
// directory, guarded by the lock "sim<N>.lock" held for the whole run, and any link
// the user asked for, guarded the same way. Links are removed again when the registration ends.

#include <string>
#include <vector>

namespace tavlik::sim {

class SimulatorRegistration {
public:
    explicit SimulatorRegistration(std::string target) : target_(std::move(target)) {}
    ~SimulatorRegistration();
    SimulatorRegistration(const SimulatorRegistration&) = delete;
    SimulatorRegistration& operator=(const SimulatorRegistration&) = delete;

    // Takes the lowest free number N in directory (created mode 0700 if absent; it
    // must be a real directory of ours with mode 0700) and links "sim<N>" to the target.
    bool RegisterIn(const std::string& directory, std::string& error);
    // A symbolic link at path to the target, with its lock "path.lock" held for the
    // run. A stale symbolic link there (its target gone) is replaced; a link whose target is still there (a running simulator's)
    // and anything else are left alone and refused.
    bool AddLink(const std::string& path, std::string& error);
    // The "sim<N>" link, empty before RegisterIn succeeded.
    const std::string& KnownLink() const { return knownLink_; }

    // Removes the links that still point at the target and gives up the lock.
    void Release();

private:
    bool PlaceLink(const std::string& path, bool replaceLive, std::string& error);

    std::string target_;
    std::string knownLink_;
    std::vector<std::string> links_;
    int lockFd_ = -1;
    std::vector<int> linkLocks_; // the locks of the links AddLink made
};

} // namespace tavlik::sim
