#pragma once
// The window's side of the job events: what a job or a load reports, shown as the main
// window shows it (ui/WindowEvents.h), with every text in the window's language, and
// what the window gives a job.

#include "jobs/Jobs.h"
#include "ui/JobTexts.h"
#include "ui/WindowEvents.h"

namespace tavlik {

class CTavlikDlg;

class JobWindow final : public WindowEvents<CTavlikDlg, &TranslatedJobText> {
public:
    explicit JobWindow(CTavlikDlg& window) : WindowEvents(window) {}

    // What the window gives a job: the lock boxes, the mode's file pages; no save
    // path, so that a read-to-file job asks for one.
    JobInput Input() const;
};

} // namespace tavlik
