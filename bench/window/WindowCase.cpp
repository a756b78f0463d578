// The window's two program jobs with FastLink=1, as a user runs them: load the file
// with the upper "...", then "Записать программу" and "Сверить программу". Offscreen,
// every message box answered at once.

#include "bench/BenchCase.h"

#include "ui/ControlIds.h"
#include "line/Clock.h"
#include "rs232/DeviceFactory.h"
#include "ui/CTavlikDlg.h"

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace tavlik::bench {
namespace {

// Made once and never deleted: destroyed among the exit-time destructors it would
// outlive parts of Qt that it still needs.
QApplication& Application()
{
    static int argc = 1;
    static char name[] = "tavlik-bench";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *application;
}

} // namespace

bool WindowCaseAvailable() { return true; }

void RunWindowCase(const std::string& pty, const std::string& hexFile, const BenchPaths& paths,
                   CaseFigures& figures)
{
    Application();
    const std::string profile = paths.Scratch + "/window.INI";
    std::ofstream(profile) << "[RS-232]\nBaudRate=115200\nFastLink=1\n";

    SystemClock clock;
    StandardDeviceFactory devices(clock, {});
    PortEnvironment environment;
    environment.Devices = &devices;
    environment.Time = &clock;
    environment.ProfilePath = profile;
    // The simulator's line whatever the profile says: never a real port of the machine.
    environment.PortNameOverride = pty;
    environment.SaveOnExit = false;
    CRs232 port(std::move(environment));
    if (!port.IsOpen()) {
        figures.Error = port.StatusText;
        return;
    }
    CTavlikDlg window(&port);
    window.SetBoxRunner([](QMessageBox&) { return IDOK; });
    window.SetFileDialogRunner([&](QFileDialog& dialog) {
        dialog.selectFile(QString::fromStdString(hexFile));
        return true;
    });

    JobFigures job;
    job.Job = "write+verify";
    job.Pages = kProgramPages;
    const double cpuBefore = HostCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    window.RunCommand(IDC_LOAD_PROGRAM);
    window.RunCommand(IDC_WRITE_PROGRAM);
    window.RunCommand(IDC_VERIFY_PROGRAM);
    job.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    job.HostCpuSeconds = HostCpuSeconds() - cpuBefore;
    const std::string& log = window.LogText();
    job.Floor = WriteVerifyFloor(log, kProgramPages, 115200);
    job.Succeeded = window.Mode().FastLink && log.find("WriteProgramOK") != std::string::npos &&
                    log.find("VerifyProgram OK") != std::string::npos;
    job.Failure = job.Succeeded ? "" : log;
    figures.Jobs.push_back(job);
}

} // namespace tavlik::bench
