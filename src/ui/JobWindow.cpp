#include "ui/JobWindow.h"

#include "ui/CTavlikDlg.h"

namespace tavlik {

JobInput JobWindow::Input() const
{
    JobInput input;
    // The loader that serves adds the STK500 loaders' file pages (CTavlikDlg).
    input.FilePagesOnly = window_.Mode().FilePagesOnly;
    for (std::size_t i = 0; i < input.LockBits.size(); ++i)
        input.LockBits[i] = window_.IsItemChecked(kLockBoxIds[i]);
    return input;
}

} // namespace tavlik
