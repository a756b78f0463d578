#pragma once
// The pages whose contents Link 2's loader vouched for on this opening of the port: the
// ones it answered a write of (it compares the page it programmed with the bytes whose
// CRC-16 it checked before it answers), and the ones whose CRC-32 it sent. A verify
// right after the job that learned them takes them as the loader's checksums instead
// of asking again. What may have changed the flash since, or can no longer be told
// apart from it, is forgotten: a page on its way to be written, the lock bits, a start
// of the program, a job on another protocol, a reset, another loader answering, another
// opening of the port.

#include <cstdint>
#include <optional>
#include <vector>

namespace tavlik::link2 {

class ConfirmedPages {
public:
    // Every job on Link 2 begins here, on the port's opening opens: what another
    // opening learned goes.
    void BeginJob(int opens);
    // The loader holds bytes whose CRC-32 is crc in page.
    void Holds(int page, std::uint32_t crc);
    // page may hold anything from now on (a write of it has gone out).
    void Unknown(int page);
    void Forget();

    // page's CRC-32, when the loader vouched for it in this job or the one before.
    std::optional<std::uint32_t> Crc(int page) const;

private:
    struct Page {
        std::uint32_t Crc = 0;
        int Job = -1; // -1: nothing known
    };
    std::vector<Page> pages_;
    int job_ = 0;
    int opens_ = -1;
};

} // namespace tavlik::link2
