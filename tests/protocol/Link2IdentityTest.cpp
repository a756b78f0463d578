// What a loader says of itself in its Link 2 identity is checked before anything is
// built on it: only the figures of a real AVR are taken.

#include "protocol/Link2Identity.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavlik::test {
namespace {

using link2::Identity;
using link2::IdentityProblem;

// Our loader on an ATmega644, as it answers the probe.
Identity Atmega644()
{
    Identity id;
    id.Revision = 1;
    // The last four cases turn on this signature: it names a part whose sizes are known, so the
    // sizes below must match that part exactly or the baseline itself would be refused.
    id.Signature = {0x1E, 0x96, 0x09};
    id.FlashSize = 0x10000;
    id.PageSize = 256;
    // Page 240 of 256 (0xF000 / 256). The boot section must start on a page boundary, above 0 and
    // below FlashSize.
    id.BootStart = 0xF000;
    id.EepromSize = 0x800;
    id.ClockHz = 18'432'000;
    id.WriteWindow = 2;
    id.Abilities = 0xFF;
    return id;
}

TEST(Link2IdentityCheck, OnlyTheFiguresOfARealAvrAreTaken)
{
    struct Case {
        const char* Name;
        // Edits a working identity in place; fields it leaves alone keep the ATmega644's values.
        std::function<void(Identity&)> Change;
        std::string Problem; // empty: taken
    };
    // Some cases break several rules at once, so the expected text also fixes which check speaks
    // first. Page size 16 contradicts the signature's known 256 as well, yet the page size is what
    // gets reported. Page size 0 must be refused before anything divides by it. A flash of 0 also
    // leaves the boot start outside it, but the flash is named.
    const Case cases[] = {
        {"as it is", [](Identity&) {}, ""},
        {"an ATmega88 the table does not know, 64-byte pages",
         [](Identity& id) {
             // The second signature byte carries the flash size as a power of two in KB: 0x93
             // gives 2^3 = 8 KB, which is the 0x2000 below.
             id.Signature = {0x1E, 0x93, 0x0A};
             id.FlashSize = 0x2000;
             id.PageSize = 64;
             // Page 96 of 128, counted in this part's 64-byte pages.
             id.BootStart = 0x1800;
             id.EepromSize = 512;
         },
         ""},
        {"an ATmega2560's 256 KB",
         [](Identity& id) {
             id.Signature = {0x1E, 0x98, 0x01};
             // Exactly the 262144-byte upper limit, which is still taken; with the baseline's
             // 256-byte pages that makes 1024 pages.
             id.FlashSize = 0x40000;
             id.BootStart = 0x3E000;
             // 4096 bytes, the largest EEPROM accepted.
             id.EepromSize = 0x1000;
         },
         ""},
        {"absurd flash", [](Identity& id) { id.FlashSize = 0x80000000; id.BootStart = 0x100000; },
         "flash of 2147483648 bytes, not 1 to 262144"},
        {"flash just below 4 GB", [](Identity& id) { id.FlashSize = 0xFFFFFF00; },
         "flash of 4294967040 bytes, not 1 to 262144"},
        {"no flash", [](Identity& id) { id.FlashSize = 0; }, "flash of 0 bytes, not 1 to 262144"},
        {"more pages than 16 bits number", [](Identity& id) { id.FlashSize = 0x200000; id.PageSize = 32; },
         "flash of 2097152 bytes, not 1 to 262144"},
        {"flash not a whole number of pages", [](Identity& id) { id.FlashSize = 0x10080; },
         "flash of 65664 bytes, not a whole number of 256-byte pages"},
        {"page size 0", [](Identity& id) { id.PageSize = 0; }, "page size 0, not a power of two from 32 to 512"},
        {"page size 1", [](Identity& id) { id.PageSize = 1; }, "page size 1, not a power of two from 32 to 512"},
        {"page size 16", [](Identity& id) { id.PageSize = 16; }, "page size 16, not a power of two from 32 to 512"},
        {"page size 1024", [](Identity& id) { id.PageSize = 1024; },
         "page size 1024, not a power of two from 32 to 512"},
        {"page size 65535", [](Identity& id) { id.PageSize = 65535; },
         "page size 65535, not a power of two from 32 to 512"},
        {"boot start beyond the flash", [](Identity& id) { id.BootStart = 0x100000; },
         "boot section at 0x100000, not on a page inside the 65536 bytes of flash"},
        {"boot start at the end of the flash", [](Identity& id) { id.BootStart = 0x10000; },
         "boot section at 0x10000, not on a page inside the 65536 bytes of flash"},
        {"boot start 0", [](Identity& id) { id.BootStart = 0; },
         "boot section at 0x0, not on a page inside the 65536 bytes of flash"},
        {"boot start between pages", [](Identity& id) { id.BootStart = 0xF010; },
         "boot section at 0xF010, not on a page inside the 65536 bytes of flash"},
        {"EEPROM of 8 KB", [](Identity& id) { id.EepromSize = 0x2000; }, "EEPROM of 8192 bytes, more than 4096"},
        {"write window 0", [](Identity& id) { id.WriteWindow = 0; }, "a write window of 0 pages"},
        {"revision 0", [](Identity& id) { id.Revision = 0; }, "protocol revision 0"},
        {"a known signature with other sizes", [](Identity& id) { id.FlashSize = 0x8000; id.BootStart = 0x7000; },
         "signature 1E 96 09 is the ATmega644's, which has 65536 bytes of flash in 256-byte pages and 2048 bytes "
         "of EEPROM"},
        {"no Atmel signature", [](Identity& id) { id.Signature = {0x00, 0x00, 0x00}; },
         "signature 00 00 00 is no AVR's of 65536 bytes of flash"},
        {"a signature of another flash size", [](Identity& id) { id.Signature = {0x1E, 0x95, 0x77}; },
         "signature 1E 95 77 names another flash size than 65536 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Built anew for each case, so that one case's change cannot leak into the next.
        Identity id = Atmega644();
        c.Change(id);
        // Compares the whole text, so rewording a message in IdentityProblem means changing the
        // table too.
        EXPECT_EQ(IdentityProblem(id), c.Problem);
    }
}

} // namespace
} // namespace tavlik::test
