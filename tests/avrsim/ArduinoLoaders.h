#pragma once
// The Arduino boards' own loaders, from Debian's arduino-core-avr, and avrdude: test-only
// peers that scripts/install-deps brings and nothing of Tavlik ships. A board on the rig
// is one of these files at 16 MHz: tavlik-avrsim --mcu atmega328p --frequency 16000000
// FILE.hex runs it from the file's first address, just after an external reset.

#include "AvrRigFixture.h"

#include <sys/stat.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace tavlik::test {

inline const std::string kArduinoLoaders = TAVLIK_ARDUINO_LOADERS;
inline const std::string kOptibootShipped = kArduinoLoaders + "/optiboot/optiboot_atmega328.hex";
inline const std::string kOptibootRebuilt = TAVLIK_OPTIBOOT_REBUILT; // empty without avr-gcc
inline const std::string kMegaLoader = kArduinoLoaders + "/stk500v2/stk500boot_v2_mega2560.hex";
inline const std::string kAvrdude = TAVLIK_AVRDUDE_PATH; // empty when not installed

inline bool FileExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

// True when an Intel HEX text has data outside [from, to). Files with 16-bit addresses
// only, as optiboot's are.
inline bool HexDataOutside(const std::string& text, std::uint32_t from, std::uint32_t to)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 11 || line[0] != ':' || line.substr(7, 2) != "00")
            continue;
        const std::uint32_t count = std::stoul(line.substr(1, 2), nullptr, 16);
        const std::uint32_t address = std::stoul(line.substr(3, 4), nullptr, 16);
        if (address < from || address + count > to)
            return true;
    }
    return false;
}

// optiboot for the 328P as shipped where it fits its 512 bytes at 0x7E00; else the same
// source rebuilt by the build (see tests/avrsim/CMakeLists.txt: Debian 12's file runs
// past the end of flash, and no chip can run it).
inline std::string OptibootFile()
{
    if (FileExists(kOptibootShipped) && !HexDataOutside(ReadWholeFile(kOptibootShipped), 0x7E00, 0x8000))
        return kOptibootShipped;
    return kOptibootRebuilt;
}

// Why a test of these loaders cannot run here, or empty when it can.
inline std::string ArduinoLoadersMissing(bool needsAvrdude)
{
    if (!FileExists(kOptibootShipped) || !FileExists(kMegaLoader))
        return "arduino-core-avr is not installed: no Arduino loaders in " + kArduinoLoaders + " (scripts/install-deps)";
    if (!FileExists(OptibootFile()))
        return "optiboot was not rebuilt: avr-gcc is missing (scripts/install-deps)";
    if (needsAvrdude && !FileExists(kAvrdude))
        return "avrdude is not installed (scripts/install-deps)";
    return {};
}

// A program the loader may start when it leaves: it begins with a jump to itself. Varied
// bytes run as code soon crash the simulated core, which ends the rig, and the next host
// to open the port would find it gone, or another program's terminal under its name.
inline Bytes IdleProgram(std::size_t size, unsigned seed)
{
    Bytes program = VariedBytes(size, seed);
    program[0] = 0xFF;
    program[1] = 0xCF;
    return program;
}

// A board on the rig, reset whenever a host opens its port, and avrdude to talk to it.
class ArduinoLoaderOnRig : public LoaderOnRig {
protected:
    // An application that does nothing, for the loaders to start: rjmp to itself.
    static constexpr const char* kIdleApplication = ":02000000FFCF30\n:00000001FF\n";

    void SetUp() override
    {
        LoaderOnRig::SetUp();
        if (IsSkipped())
            return;
        if (const std::string missing = ArduinoLoadersMissing(true); !missing.empty())
            GTEST_SKIP() << missing;
    }

    // A board of this part at 16 MHz with its loader and an idle application.
    void StartBoard(const std::string& mcu, const std::string& loader)
    {
        const std::string application = WriteFile("idle.hex", kIdleApplication);
        StartRig({"--reset-on-open", "--mcu", mcu, "--frequency", "16000000", "--application", application}, loader);
    }

    ProcessResult Avrdude(const std::string& programmer, const std::string& part, const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {kAvrdude, "-c", programmer, "-p", part, "-P", Rig().Path(), "-b", "115200"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv, environment_, 120s);
    }
};

} // namespace tavlik::test
