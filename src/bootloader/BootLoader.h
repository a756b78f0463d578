#pragma once
// The boot loader on the device, as the jobs see it: what it can do, the part it
// programs, and one operation per thing a job asks of it. Each protocol the host
// speaks (the classic commands, and any other loader family) implements this class;
// the jobs know nothing else of the line. A host holds the loaders of the user's choice
// (protocol/BoardLoaders.h), asks once per job which one serves it and hands that one
// to the job; RunJob (jobs/JobTable.h) brackets every job with Begin and End.
//
// Conventions for every operation:
// - A failing operation returns false and puts one text into error that names the
//   loader's command and the step that failed ("Error RS at PageWrite End"); on
//   success error is left as it was. Nothing throws.
// - An operation may clear the line itself after a failure (the classic commands
//   purge); the job purges once more where its conventions say (PurgeInput).
// - Operations never let window events through: a job does that between them, in the
//   progress callback of WritePages among other places.
// - Page numbers count pages of Target().PageSize bytes from address 0; EEPROM
//   addresses are byte addresses, multiples of EepromBlockSize().
// - An operation the loader cannot do (its ability is missing from Can()) fails at
//   once, without a byte on the line, with CannotText. The jobs never call one: they
//   are refused before they start.

#include "bootloader/Abilities.h"
#include "bootloader/PageBuffer.h"
#include "parts/Part.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tavlik {

// A line for the job's log, with its "\r\n".
using LoaderLog = std::function<void(const std::string& line)>;
// Called with the index (into the pages given) of each page the device acknowledged;
// false asks to stop (a stop request reached the job): no page goes out after it.
using PageDone = std::function<bool(std::size_t index)>;

class BootLoader {
public:
    virtual ~BootLoader() = default;

    // The protocol's name as users know it ("classic", "STK500v1"), for texts.
    virtual std::string_view Name() const = 0;
    // What this loader can do. Known without a word to the device, so that a job it
    // cannot do is refused before it begins. Begin may add abilities that the device
    // turns out to offer (an extension it answers to); it never takes one away.
    virtual Abilities Can() const = 0;

    // Before the first exchange of every job. Gets the loader ready to be talked to:
    // for example synchronises after a reset pulse, with retries; learns the part
    // (an identify request, the signature bytes); switches to a faster line for the
    // job. May add lines to the job's log (which protocol runs, a line rate that did
    // not answer). False when the device cannot be reached: error then says so in one
    // text that names the loader and the port and what to check (the board, the
    // rate). The classic loader sends nothing here and always succeeds; the probe that
    // finds Link 2 comes before Begin, when the host asks which loader serves.
    virtual bool Begin(const LoaderLog& log, std::string& error) = 0;
    // After the last exchange of every job that began, whether it succeeded or not:
    // back to the line the job began on. Never starts the program (a loader whose
    // "leave programming mode" starts it leaves that to StartProgram).
    virtual void End(const LoaderLog& log) = 0;

    // The part the jobs work on, valid from a successful Begin on (the classic loader:
    // the classic part, always). Its BootStart is the end of what the host may write:
    // the table's part with BootStart moved (WithBootStart) where the loader's own
    // section begins elsewhere. The jobs write pages below BootStart only, and read up
    // to FlashSize.
    virtual const Part& Target() const = 0;
    // Whether Target() is the device's own, read from it by a Begin (a loader that
    // works on the part it is given knows it from the start).
    virtual bool TargetKnown() const { return true; }
    // The unit of WriteEeprom and ReadEeprom in bytes; it divides Target().EepromSize.
    virtual int EepromBlockSize() const = 0;

    // Discards what the device has sent until the line is quiet. The jobs call it once
    // at their start (most of them). Reports nothing. Default: nothing to discard, for a
    // loader whose device never sends unasked.
    virtual void DrainInput() {}
    // After a failure: takes what is left on the line until it is quiet and, when
    // there was something, shows it (with text, when given, in its header) through the
    // host's report, a warning box in the window. Default: nothing to take.
    virtual void PurgeInput(const char* /*text*/ = nullptr) {}

    // The loader's version major.minor, then the program's. False when the device did
    // not answer in full (the link test then says "ErrorExchange", whatever error says).
    virtual bool ReadVersion(std::array<std::uint8_t, 4>& version, std::string& error) = 0;

    // Programs flash page page (below Target().ApplicationPages()) with data, exactly
    // Target().PageSize bytes. True once the device has acknowledged the page. After a
    // failure the host cannot tell whether the page was programmed.
    virtual bool WritePage(int page, std::span<const std::uint8_t> data, std::string& error) = 0;
    // Programs pages in the order given, page p from the PageSize bytes of image at
    // p * PageSize, calling done(i) after pages[i] is acknowledged (the job moves its
    // progress and lets window events through there). A loader that can sends the
    // pages back to back, receiving each page's status while the next goes out; it
    // still calls done in order, once per page. Stops at the first page that fails,
    // whose text goes to error: the pages before it are written. When done asks to
    // stop: false with error as it was, once the pages on their way are answered. A
    // page that does not lie in image fails before a byte goes out (PagesOutsideImage).
    // This default writes one page after the other with WritePage.
    virtual bool WritePages(std::span<const int> pages, std::span<const std::uint8_t> image, const PageDone& done,
                            std::string& error);
    // Reads flash page page (below Target().FlashPages()) into data, exactly PageSize
    // bytes. After a failure, the bytes that had arrived are in data.
    virtual bool ReadPage(int page, std::span<std::uint8_t> data, std::string& error) = 0;
    // The CRC-32 (bootloader/Crc32.h) of each of pages as the device holds it, into
    // checksums (as many as pages). Only with Ability::PageChecksums; the jobs then
    // write only pages whose checksum differs from the file's and read back only those
    // that differ to count their bytes. This default cannot.
    virtual bool ReadPageChecksums(std::span<const int> pages, std::span<std::uint32_t> checksums,
                                   std::string& error);

    // Writes EepromBlockSize() bytes of data at EEPROM address. Default: cannot.
    virtual bool WriteEeprom(int address, std::span<const std::uint8_t> data, std::string& error);
    // Reads EepromBlockSize() bytes at EEPROM address into data; after a failure, the
    // bytes that had arrived are there. Default: cannot.
    virtual bool ReadEeprom(int address, std::span<std::uint8_t> data, std::string& error);

    // Fuse low, lock, fuse extended, fuse high: the order in which the AVR's
    // self-programming read addresses them. Default: cannot.
    virtual bool ReadFuseBytes(std::array<std::uint8_t, 4>& fuses, std::string& error);
    // Writes the lock byte as given: bits 2 to 5 are BLB01, BLB02, BLB11, BLB12, and a
    // bit at 0 programs its restriction. Default: cannot.
    virtual bool WriteLockBits(std::uint8_t lock, std::string& error);
    // Leaves the loader and starts the application program; after a success the host
    // sends nothing more. Default: cannot.
    virtual bool StartProgram(std::string& error);

    // The device's page buffer, for the self tests; null unless Can() has
    // Ability::PageBuffer. Default: none.
    virtual PageBuffer* Buffer() { return nullptr; }
};

// "The STK500v1 loader cannot write the EEPROM": why a job that needs ability does not
// run on loader.
std::string CannotText(const BootLoader& loader, Ability ability);

// True, with the reason in error, when a caller hands loader size bytes where its
// command moves expected (what: "a page"): a fault of the caller's, which must not
// reach the device.
bool WrongSize(const BootLoader& loader, std::size_t size, int expected, const char* what, std::string& error);

// True, with the reason in error, when one of pages does not lie whole in image in
// loader's pages: a fault of the caller's, which must not reach the device.
bool PagesOutsideImage(const BootLoader& loader, std::span<const int> pages, std::span<const std::uint8_t> image,
                       std::string& error);

} // namespace tavlik
