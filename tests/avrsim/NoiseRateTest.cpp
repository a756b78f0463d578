// What a long spell of line noise at 115200 does to the loader, counted: application
// pages, EEPROM bytes and the lock byte changed, and the boot section, which never may.
// The noise comes from each protocol's alphabet: for the classic commands uniform bytes,
// runs of command letters, and both mixed; for Link 2 uniform bytes without a command
// letter, frames of its own shape with any length, command and CRC, and both mixed.
// Link 2's noise must change nothing at all, since every frame is checked by its CRC.
//
// Each case runs TAVLIK_NOISE_SECONDS of the chip's time (default 3) for each of
// TAVLIK_NOISE_SEEDS seeds (default 1), so that the default run stays short;
// scripts/noise-rates runs the minute per seed that gives the per-hour figures. The
// receiver is the chip's, which loses what comes while the loader is busy replying or
// programming; TAVLIK_NOISE_BUFFER=deep takes every byte instead, as a loader that
// never lost one would.

#include "AvrRigFixture.h"
#include "protocol/Link2Frame.h"
#include "wire/ClassicWire.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sys/stat.h>

namespace tavlik::test {
namespace {

constexpr int kBaud = 115200;
constexpr int kCharactersPerSecond = kBaud / 12; // 8E2
constexpr std::size_t kPage = 256;

enum class Noise { ClassicUniform, ClassicLetters, ClassicMixed, Link2Uniform, Link2Frames, Link2Mixed };

struct NoiseCase {
    const char* Name;
    Noise Kind;
    bool Link2Alphabet; // a protocol whose noise must change nothing
};

int FromEnvironment(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    const int value = text != nullptr ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

// The twelve command letters; 'S' is left out of all noise, since a started program
// would take the line from the loader for the rest of the run.
const std::uint8_t kLetters[] = {CLASSIC_BOOT_VERSION, CLASSIC_PROGRAM_VERSION, CLASSIC_WRITE_BUFFER,
                                 CLASSIC_READ_BUFFER,  CLASSIC_PAGE_WRITE,      CLASSIC_READ_PAGE,
                                 CLASSIC_COMPARE,      CLASSIC_WRITE_EEPROM,    CLASSIC_READ_EEPROM,
                                 CLASSIC_READ_FUSES,   CLASSIC_WRITE_LOCK};
const std::uint8_t kLink2Commands[] = {0x01, 0x02, 0x10, 0x11, 0x12, 0x20, 0x21, 0x30, 0x31, 0x40};

bool IsLetter(std::uint8_t b)
{
    return b == CLASSIC_START || std::find(std::begin(kLetters), std::end(kLetters), b) != std::end(kLetters);
}

class NoiseMaker {
public:
    NoiseMaker(Noise kind, unsigned seed) : kind_(kind), random_(seed) {}

    Bytes Make(std::size_t count)
    {
        Bytes bytes;
        while (bytes.size() < count) {
            switch (kind_) {
            case Noise::ClassicUniform: bytes.push_back(NotStart(Byte())); break;
            case Noise::ClassicLetters: Letters(bytes); break;
            case Noise::ClassicMixed: Below(2) == 0 ? Letters(bytes) : bytes.push_back(NotStart(Byte())); break;
            case Noise::Link2Uniform: bytes.push_back(NoLetter(Byte())); break;
            case Noise::Link2Frames: Frame(bytes); break;
            case Noise::Link2Mixed: Below(2) == 0 ? Frame(bytes) : bytes.push_back(NoLetter(Byte())); break;
            }
        }
        bytes.resize(count);
        return bytes;
    }

private:
    std::uint8_t Byte() { return std::uint8_t(Below(256)); }
    std::size_t Below(std::size_t limit) { return std::uniform_int_distribution<std::size_t>(0, limit - 1)(random_); }
    static std::uint8_t NotStart(std::uint8_t b) { return b == CLASSIC_START ? 's' : b; }
    static std::uint8_t NoLetter(std::uint8_t b) { return IsLetter(b) ? std::uint8_t(b | 0x80) : b; }

    // A letter, then as many bytes as its request takes, some of them random.
    void Letters(Bytes& bytes)
    {
        bytes.push_back(kLetters[Below(std::size(kLetters))]);
        const std::size_t data = Below(4) == 0 ? Below(300) : Below(3);
        for (std::size_t i = 0; i < data; ++i)
            bytes.push_back(NotStart(Byte()));
    }

    // A start byte, a length (mostly one that fits), a command, arguments and a CRC, any
    // of them wrong; no classic letter among them.
    void Frame(Bytes& bytes)
    {
        const std::size_t length = Below(8) == 0 ? Below(65536) : 1 + Below(kPage + 3);
        Bytes frame{LINK2_REQUEST_START, std::uint8_t(length & 0xFF), std::uint8_t(length >> 8),
                    kLink2Commands[Below(std::size(kLink2Commands))]};
        const std::size_t body = std::min<std::size_t>(length, kPage + 3);
        for (std::size_t i = 1; i < body; ++i)
            frame.push_back(Byte());
        frame.push_back(Byte());
        frame.push_back(Byte());
        for (const std::uint8_t b : frame)
            bytes.push_back(NoLetter(b));
    }

    Noise kind_;
    std::mt19937 random_;
};

struct Changes {
    int Pages = 0;
    int EepromBytes = 0;
    bool BootSection = false;
    bool Lock = false;
};

class NoiseOnLoader : public LoaderOnRig, public ::testing::WithParamInterface<NoiseCase> {
protected:
    // The loader builds to measure: the default one, and its Link 2 build where there is one.
    static std::vector<std::pair<std::string, std::uint32_t>> Loaders()
    {
        std::vector<std::pair<std::string, std::uint32_t>> loaders{{kBootElf, 0}};
        struct stat info {};
        const std::string link2 = FirmwareFile("tavlik-boot-atmega644-link2.elf");
        if (stat(link2.c_str(), &info) == 0)
            loaders.emplace_back(link2, 0);
        return loaders;
    }

    // The whole EEPROM, block by block with 'O'; shorter when the loader does not answer.
    static Bytes BlockOfEeprom(RawLine& line)
    {
        Bytes eeprom;
        for (std::size_t block = 0; block < kEepromBytes / CLASSIC_EEPROM_BLOCK_SIZE; ++block) {
            const Bytes reply = line.Exchange({CLASSIC_READ_EEPROM, std::uint8_t(block)}, CLASSIC_EEPROM_BLOCK_SIZE + 3);
            if (reply.size() != CLASSIC_EEPROM_BLOCK_SIZE + 3 || reply.back() != CLASSIC_ACCEPTED)
                return eeprom;
            eeprom.insert(eeprom.end(), reply.begin(), reply.begin() + CLASSIC_EEPROM_BLOCK_SIZE);
        }
        return eeprom;
    }

    // Where the loader's section begins: as its identity says, or the classic one's.
    std::uint32_t BootStart(RawLine& line)
    {
        const std::optional<link2::Identity> identity = link2::FindIdentity(
            line.Exchange(link2::RequestFrame(link2::Command::Identify), 7 + link2::kIdentityFullSize, 500ms));
        return identity ? identity->BootStart : CLASSIC_BOOT_START;
    }
};

TEST_P(NoiseOnLoader, NeverChangesTheBootSectionAndLink2NoiseChangesNothing)
{
    const NoiseCase& noise = GetParam();
    const int seconds = FromEnvironment("TAVLIK_NOISE_SECONDS", 3);
    const int seeds = FromEnvironment("TAVLIK_NOISE_SEEDS", 1);
    for (const auto& [loader, unused] : Loaders()) {
        Changes total;
        for (int seed = 0; seed < seeds; ++seed) {
            // Unpaced: the noise crosses the line in the chip's time, as fast as the rig runs.
            std::vector<std::string> options = {"--lock", "0xFF"};
            if (const char* buffer = std::getenv("TAVLIK_NOISE_BUFFER"); buffer && std::string(buffer) == "deep")
                options.push_back("--deep-receive-buffer");
            StartRigAs(options, loader, false);
            if (IsSkipped() || HasFailure())
                return;
            RawLine line(Rig().Path());
            ASSERT_TRUE(line.IsOpen());
            const std::uint32_t bootStart = BootStart(line);
            ASSERT_TRUE(Control().Quiet(300, 10s));
            const Bytes flashBefore = Control().Flash(0, kFlashBytes);
            ASSERT_EQ(flashBefore.size(), kFlashBytes);
            const Bytes eepromBefore = BlockOfEeprom(line);
            ASSERT_EQ(eepromBefore.size(), kEepromBytes);

            NoiseMaker maker(noise.Kind, 7919u * unsigned(seed + 1) + unsigned(noise.Kind));
            const Bytes bytes = maker.Make(std::size_t(seconds) * kCharactersPerSecond);
            ASSERT_TRUE(Control().Burst(bytes.size()));
            line.Exchange(bytes, 0, 50ms);
            // The rig keeps the replies until they are read; they are dropped.
            ASSERT_TRUE(Control().Quiet(300, std::chrono::seconds(60 + 10 * seconds)));
            while (!line.Read(1 << 20, 100ms).empty()) {
            }

            const Bytes flash = Control().Flash(0, kFlashBytes);
            ASSERT_EQ(flash.size(), kFlashBytes) << "the rig did not answer after the noise";
            for (std::uint32_t page = 0; page < bootStart / kPage; ++page)
                total.Pages += !std::equal(flash.begin() + page * kPage, flash.begin() + (page + 1) * kPage,
                                           flashBefore.begin() + page * kPage);
            total.BootSection = total.BootSection || !std::equal(flash.begin() + bootStart, flash.end(),
                                                                 flashBefore.begin() + bootStart);
            total.Lock = total.Lock || Control().Lock() != 0xFFu;
            // The loader still answers, and its EEPROM can be read to count.
            ASSERT_TRUE(Control().SetLock(0xFF));
            const Bytes eeprom = BlockOfEeprom(line);
            ASSERT_EQ(eeprom.size(), kEepromBytes) << loader << ": the loader no longer answers after the noise";
            for (std::size_t i = 0; i < kEepromBytes; ++i)
                total.EepromBytes += eeprom[i] != eepromBefore[i];
        }
        const double hours = double(seconds) * seeds / 3600.0;
        const std::string name = loader.substr(loader.find_last_of('/') + 1);
        std::printf("noise %-16s on %-32s %4d s: %4d pages, %5d EEPROM bytes, lock %s; per hour %.0f pages, %.0f "
                    "EEPROM bytes; boot section %s\n",
                    noise.Name, name.c_str(), seconds * seeds, total.Pages, total.EepromBytes,
                    total.Lock ? "changed" : "kept", total.Pages / hours, total.EepromBytes / hours,
                    total.BootSection ? "CHANGED" : "never changed");
        std::fflush(stdout);
        EXPECT_FALSE(total.BootSection) << name << ": noise changed the boot section";
        if (noise.Link2Alphabet) {
            EXPECT_EQ(total.Pages, 0) << name;
            EXPECT_EQ(total.EepromBytes, 0) << name;
            EXPECT_FALSE(total.Lock) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, NoiseOnLoader,
                         ::testing::Values(NoiseCase{"classic-uniform", Noise::ClassicUniform, false},
                                           NoiseCase{"classic-letters", Noise::ClassicLetters, false},
                                           NoiseCase{"classic-mixed", Noise::ClassicMixed, false},
                                           NoiseCase{"link2-uniform", Noise::Link2Uniform, true},
                                           NoiseCase{"link2-frames", Noise::Link2Frames, true},
                                           NoiseCase{"link2-mixed", Noise::Link2Mixed, true}),
                         [](const auto& each) {
                             std::string name = each.param.Name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace tavlik::test
