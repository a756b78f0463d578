#pragma once
// The jobs behind the main window's buttons. Each runs to its end, reports through
// the window services, and returns 1 when it ended with its success report (or, for
// the two read-to-file jobs, with the file written), else 0.

#include "image/MemoryImages.h"
#include "host/WindowServices.h"
#include "protocol/BootLink.h"

#include <random>

namespace tavlik {

struct JobContext {
    BootLink& Link;
    WindowServices& Ui;
    MemoryImages& Images;
    // The buffer test's pseudo-random data; its sequence goes on from run to run.
    std::minstd_rand& Random;
    // WriteProgram and VerifyProgram cover only the pages the program file stored
    // data in, not all 248.
    bool FilePagesOnly = false;
};

int LinkTest(JobContext& job);          // buttons 1005, 1006
int WriteProgram(JobContext& job);      // 1007
int VerifyProgram(JobContext& job);     // 1008
int ReadProgramToFile(JobContext& job); // 1025
int WriteEeprom(JobContext& job);       // 1009
int VerifyEeprom(JobContext& job);      // 1010
int ReadEepromToFile(JobContext& job);  // 1023
int TestWrBuff(JobContext& job);        // 1013
int TestWrFlash(JobContext& job);       // 1014
int TestWrEep(JobContext& job);         // 1015
int TestStart(JobContext& job);         // 1016
int ReadBlbBits(JobContext& job);       // 1017
int WriteLockBits(JobContext& job);     // 1018

} // namespace tavlik
