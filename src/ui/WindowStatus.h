#pragma once
// The main window's status bar, where the window stands at a glance: the port and
// whether it is open, failed (with the system's reason) or gone; the part and the
// loader once known; the job that the progress bar shows, with its elapsed time and an
// estimate of the time left while it runs; how the last job ended.

#include "ui/WindowTitle.h"

#include <QString>

#include <cstdint>
#include <string>

class QLabel;
class QStatusBar;

namespace tavlik {

enum class PortState { Open, Closed, Failed, Gone };
enum class JobOutcome { Done, Failed, Cancelled };

// "0:07", "12:30": whole seconds, minutes without a leading zero.
QString DurationText(std::int64_t micros);

class WindowStatus {
public:
    // Adds its fields to bar.
    explicit WindowStatus(QStatusBar& bar);

    // reason: why it failed, for Failed.
    void ShowPort(const std::string& name, PortState state, const std::string& reason);
    void ShowDevice(const DeviceIdentity& device);
    // A job has begun at nowMicros. job: its name, the caption of its button (a
    // catalogue source, in the context "CTavlikDlg"). drivesBar: it moves the progress
    // bar, which from now on shows it.
    void JobBegan(const char* job, bool drivesBar, std::int64_t nowMicros);
    // done of total units at nowMicros.
    void UnitDone(int done, int total, std::int64_t nowMicros);
    // How the job ended, with its last result's text (one line).
    void JobEnded(JobOutcome outcome, const std::string& text, std::int64_t nowMicros);
    // The fields again in the current language.
    void Retranslate();

    QString PortText() const;
    QString DeviceText() const;
    QString JobText() const;
    QString ResultText() const;

private:
    void Render();

    QLabel* port_;
    QLabel* device_;
    QLabel* job_;
    QLabel* result_;

    std::string portName_;
    PortState portState_ = PortState::Closed;
    std::string portReason_;
    DeviceIdentity deviceShown_;
    const char* barJob_ = nullptr; // the job the bar shows; null before the first
    const char* runningJob_ = nullptr;
    std::int64_t began_ = 0;
    std::int64_t elapsed_ = 0;
    std::int64_t left_ = -1; // not known yet
    bool running_ = false;
    bool anyResult_ = false;
    JobOutcome lastOutcome_ = JobOutcome::Done;
    std::string lastText_;
    const char* lastJob_ = nullptr;
};

} // namespace tavlik
