#pragma once
// The jobs behind the window's buttons and the command line's commands, which
// jobs/JobTable.h binds. Each runs to its end, reports through its events, and returns
// 1 when it ended with its success report (or, for the two read-to-file jobs, with the
// file written), else 0.

#include "bootloader/BootLoader.h"
#include "bootloader/LockBits.h"
#include "host/JobEvents.h"
#include "image/MemoryImages.h"

#include <array>
#include <functional>
#include <random>
#include <string>

namespace tavlik {

// What a job is given besides the device and the images: in the window what its
// controls and mode say, on the command line the command's arguments.
struct JobInput {
    // Where a read-to-file job saves; empty: it asks (ChoosePath) once it has read.
    std::string SavePath;
    // The restrictions WriteLockBits programs: BLB01, BLB02, BLB11, BLB12.
    std::array<bool, 4> LockBits{};
    // WriteProgram and VerifyProgram cover only the pages the program file stored
    // data in, not the whole application area.
    bool FilePagesOnly = false;
};

struct JobContext {
    // The device's loader; the jobs work on its Target() part.
    BootLoader& Loader;
    JobEvents& Events;
    MemoryImages& Images;
    // The buffer test's pseudo-random data; its sequence goes on from run to run.
    std::minstd_rand& Random;
    JobInput Input = {};
    // True once the host asks the job to stop (the command line's stop signals); the
    // job then ends after the unit it is on, with 0 and no report of its own. Empty:
    // never.
    std::function<bool()> StopRequested = {};
};

int LinkTest(JobContext& job);
int WriteProgram(JobContext& job);
int VerifyProgram(JobContext& job);
int ReadProgramToFile(JobContext& job);
int WriteEeprom(JobContext& job);
int VerifyEeprom(JobContext& job);
int ReadEepromToFile(JobContext& job);
int TestWrBuff(JobContext& job);
int TestWrFlash(JobContext& job);
int TestWrEep(JobContext& job);
int TestStart(JobContext& job);
int ReadBlbBits(JobContext& job);
int WriteLockBits(JobContext& job);

} // namespace tavlik
