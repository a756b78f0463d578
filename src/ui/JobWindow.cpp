#include "ui/JobWindow.h"

#include "ui/CTavlikDlg.h"

namespace tavlik {

JobInput JobWindow::Input() const
{
    JobInput input;
    // The Arduino loaders are there to program what the file holds, and no more.
    input.FilePagesOnly = window_.Mode().FilePagesOnly || IsStk500Loader(window_.Mode().Family);
    for (std::size_t i = 0; i < input.LockBits.size(); ++i)
        input.LockBits[i] = window_.IsItemChecked(kLockBoxIds[i]);
    return input;
}

} // namespace tavlik
