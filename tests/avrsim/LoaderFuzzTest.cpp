// Random and adversarial bursts of requests against the loader on the rig, each reply
// held against an independent model of the loader byte for byte: noise and damaged
// bytes never program a page, the boot section never changes, and after every burst
// the loader still answers.

#include "AvrRigFixture.h"
#include "LoaderModel.h"

#include <random>

namespace tavlik::test {
namespace {

constexpr std::array<std::uint8_t, 3> kFuses = {0xF7, 0xDC, 0xFC}; // low, high, extended

// One burst of requests as a generator makes it, with the bytes that arrive damaged.
class BurstMaker {
public:
    explicit BurstMaker(unsigned seed) : random_(seed) {}

    std::vector<ModelByte> Noise(std::size_t count)
    {
        std::vector<ModelByte> bytes;
        for (std::size_t i = 0; i < count; ++i)
            bytes.push_back({NotStart(Byte())});
        return bytes;
    }

    // Well-formed requests, some of them spoilt: refused buffers followed by 'P',
    // 'P' without a buffer or twice, pages of the boot section, blocks past the EEPROM,
    // requests cut short, damaged bytes.
    std::vector<ModelByte> Requests(int count)
    {
        std::vector<ModelByte> bytes;
        for (int i = 0; i < count; ++i) {
            std::vector<std::uint8_t> request = Request();
            if (Chance(8)) // cut short: what follows becomes its data
                request.resize(Below(request.size()));
            for (const std::uint8_t b : request)
                bytes.push_back({b});
        }
        return bytes;
    }

    // Damages a few bytes of a burst.
    void Damage(std::vector<ModelByte>& bytes, int count)
    {
        for (int i = 0; i < count && !bytes.empty(); ++i)
            bytes[Below(bytes.size())].Damaged = true;
    }

    bool Chance(unsigned oneIn) { return Below(oneIn) == 0; }
    std::size_t Below(std::size_t limit) { return limit == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, limit - 1)(random_); }

private:
    std::uint8_t Byte() { return std::uint8_t(Below(256)); }
    static std::uint8_t NotStart(std::uint8_t b) { return b == 'S' ? 's' : b; }
    // Never page 0: a program there would be started by an 'S' among the noise.
    std::uint8_t Page() { return Chance(4) ? std::uint8_t(248 + Below(8)) : std::uint8_t(1 + Below(11)); }

    std::vector<std::uint8_t> Block(std::size_t count)
    {
        std::vector<std::uint8_t> data(count);
        for (auto& b : data)
            b = Byte();
        unsigned sum = 0;
        for (const std::uint8_t b : data)
            sum += b;
        data.push_back(std::uint8_t(-sum + (Chance(4) ? 1 + Below(255) : 0)));
        return data;
    }

    std::vector<std::uint8_t> Request()
    {
        const auto with = [](std::vector<std::uint8_t> head, const std::vector<std::uint8_t>& tail) {
            head.insert(head.end(), tail.begin(), tail.end());
            return head;
        };
        switch (Below(12)) {
        case 0:
        case 1:
        case 2: return with(with({'W'}, Block(256)), {'P', Page()}); // the host's PageWrite, sometimes spoilt
        case 3: return {'P', Page()};
        case 4: return with({'W'}, Block(256));
        case 5: return with({'E', std::uint8_t(Chance(3) ? 128 + Below(128) : Below(128))}, Block(16));
        case 6: return {'O', Byte()};
        case 7: return {'M', Page()};
        case 8: return {'C', Page()};
        case 9: return {'L', std::uint8_t(0xC3 | (Byte() & 0x3C))};
        case 10: return {'R'};
        default: {
            static const std::uint8_t kShort[] = {'V', 'v', 'B'};
            return {kShort[Below(3)]};
        }
        }
    }

    std::mt19937 random_;
};

std::string FirstDifference(const Bytes& got, const Bytes& expected)
{
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    std::string text = "replies differ from byte " + std::to_string(at) + " of " + std::to_string(expected.size()) +
                       " (" + std::to_string(got.size()) + " came); from byte " + std::to_string(at > 8 ? at - 8 : 0) + ":";
    char hex[8];
    for (const auto* side : {&got, &expected}) {
        text += side == &got ? "\n  came    " : "\n  expected";
        for (std::size_t i = at > 8 ? at - 8 : 0; i < std::min(side->size(), at + 8); ++i) {
            std::snprintf(hex, sizeof hex, " %02x", (*side)[i]);
            text += hex;
        }
    }
    return text;
}

TEST_F(LoaderOnRig, NoiseAndSpoiltRequestsNeverProgramAPageThatAGoodBufferDidNotAsk)
{
    // Unpaced: the rig runs as fast as it can, and every wait below is in its own time.
    // The bursts run on while a page programs, as no classic host sends: the receiver
    // keeps every byte, so that the model, which hears all of them, holds the parser.
    StartRigAs({"--fuses", "0xF7,0xDC,0xFC", "--lock", "0xFF", "--deep-receive-buffer"}, kBootElf, false);
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    const Bytes initial = Control().Flash(0, kFlashBytes);
    ASSERT_EQ(initial.size(), kFlashBytes);
    LoaderModel model(initial, kFuses, 0xFF);

    BurstMaker maker(20261225);
    constexpr int kBursts = 40;
    std::size_t bytesSent = 0;
    std::size_t damaged = 0;
    std::uint64_t sent = 0; // the rig counts the host's bytes from here
    for (int burst = 0; burst < kBursts; ++burst) {
        std::vector<ModelByte> bytes = burst % 3 == 0 ? maker.Noise(300 + maker.Below(600)) : maker.Requests(4 + int(maker.Below(12)));
        if (burst % 2 == 1)
            maker.Damage(bytes, 1 + int(maker.Below(2)));
        Bytes wire;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            wire.push_back(bytes[i].Value);
            if (bytes[i].Damaged) {
                ++damaged;
                ASSERT_TRUE(Control().LineError(sent + i, maker.Chance(2) ? "framing" : "parity"));
            }
        }
        const Bytes expected = model.Burst(bytes);
        ASSERT_FALSE(model.StartedApplication()) << "burst " << burst << " programmed page 0 and started it: choose another seed";
        ASSERT_TRUE(Control().Burst(wire.size()));
        const Bytes got = line.Exchange(wire, expected.size(), 5s);
        ASSERT_TRUE(got == expected) << "burst " << burst << ": " << FirstDifference(got, expected);
        ASSERT_TRUE(Control().Quiet(300, 10s)) << "burst " << burst << " of " << wire.size() << " bytes: the rig has "
                                                << Control().Received().value_or(0) << " of " << sent + wire.size();
        EXPECT_EQ(line.Read(1, 20ms), Bytes{}) << "burst " << burst << ": more replies than expected";
        sent += wire.size();
        bytesSent += wire.size();

        const Bytes flash = Control().Flash(0, kFlashBytes);
        ASSERT_TRUE(std::equal(initial.begin() + kProgramBytes, initial.end(), flash.begin() + kProgramBytes))
            << "burst " << burst << ": the boot section changed";
        ASSERT_EQ(flash, model.Flash()) << "burst " << burst << ": a page changed that no good buffer asked for";
        ASSERT_EQ(line.Exchange({'V'}, 2), (Bytes{2, 1})) << "burst " << burst << ": the loader no longer answers";
        sent += 1;
        // The lock byte back to unlocked, as a chip erase by ISP would leave it.
        ASSERT_TRUE(Control().SetLock(0xFF));
        model.SetLock(0xFF);
    }
    RecordProperty("bursts", kBursts);
    RecordProperty("bytes", int(bytesSent));
    RecordProperty("requests", int(model.Requests()));
    RecordProperty("damaged_bytes", int(damaged));
    RecordProperty("pages_programmed", int(model.PagesProgrammed()));
    EXPECT_GT(model.PagesProgrammed(), 0u) << "the bursts never programmed a page: the fuzz tests nothing";
    EXPECT_EQ(Control().Violations(), 0u);
}

} // namespace
} // namespace tavlik::test
