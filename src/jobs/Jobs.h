#pragma once
// The jobs behind the window's buttons and the command line's commands, which
// jobs/JobTable.h binds. Each runs to its end, reports through the window services,
// and returns 1 when it ended with its success report (or, for the two read-to-file
// jobs, with the file written), else 0.

#include "bootloader/BootLoader.h"
#include "host/WindowServices.h"
#include "image/MemoryImages.h"

#include <random>

namespace tavlik {

struct JobContext {
    // The device's loader; the jobs work on its Target() part.
    BootLoader& Loader;
    WindowServices& Ui;
    MemoryImages& Images;
    // The buffer test's pseudo-random data; its sequence goes on from run to run.
    std::minstd_rand& Random;
    // WriteProgram and VerifyProgram cover only the pages the program file stored
    // data in, not the whole application area.
    bool FilePagesOnly = false;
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
