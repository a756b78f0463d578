// The main window's files beyond its "..." buttons: the files remembered from the last
// run, and files dropped on the window. Both go through the loaders of the buttons.

#include "ui/CTavlikDlg.h"

#include "rs232/CRs232.h"
#include "ui/ButtonJobs.h"
#include "ui/ControlIds.h"
#include "ui/DroppedFiles.h"
#include "ui/RememberedFiles.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QTimer>

namespace tavlik {

void CTavlikDlg::LoadFile(int loaderId, const std::string& path, bool quiet)
{
    const JobEntry* load = JobOfButton(loaderId);
    quietBoxes_ = quiet;
    RunAsJob([this, load, &path] { RunEntry(*load, path); });
    quietBoxes_ = false;
}

void CTavlikDlg::LoadRememberedFiles()
{
    const RememberedFiles files = tavlik::LoadRememberedFiles(port_->LoadedProfile());
    if (!files.Program.empty())
        LoadFile(IDC_LOAD_PROGRAM, files.Program, true);
    if (!files.Eeprom.empty())
        LoadFile(IDC_LOAD_EEPROM, files.Eeprom, true);
}

void CTavlikDlg::RememberLoadedFile(JobKind load)
{
    const std::string& profile = port_->Environment().ProfilePath;
    if (load == JobKind::HexInfo) {
        loadedProgram_ = images_->ProgramFileName;
        if (mode_.RememberFiles)
            NoteSettingSaved(SaveRememberedProgram(profile, loadedProgram_), "ProgramFile");
    } else {
        loadedEeprom_ = images_->EepromFileName;
        if (mode_.RememberFiles)
            NoteSettingSaved(SaveRememberedEeprom(profile, loadedEeprom_), "EepromFile");
    }
}

void CTavlikDlg::LoadDroppedFiles(const DroppedFiles& files)
{
    if (jobRunning_)
        return; // a job began before the drop's turn came
    if (!files.Program.isEmpty())
        LoadFile(IDC_LOAD_PROGRAM, files.Program.toStdString(), false);
    if (!files.Eeprom.isEmpty())
        LoadFile(IDC_LOAD_EEPROM, files.Eeprom.toStdString(), false);
}

bool CTavlikDlg::TakesDrop(const QMimeData& dropped) const { return !jobRunning_ && SortDroppedFiles(dropped); }

// A drag that enters is answered as one that moves over the window.
void CTavlikDlg::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void CTavlikDlg::dragMoveEvent(QDragMoveEvent* event)
{
    if (TakesDrop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CTavlikDlg::dropEvent(QDropEvent* event)
{
    const std::optional<DroppedFiles> files = SortDroppedFiles(*event->mimeData());
    if (jobRunning_ || !files) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The loads show boxes: they wait until the drop has been answered, so that the
    // program the files came from is not held meanwhile.
    QTimer::singleShot(0, this, [this, dropped = *files] { LoadDroppedFiles(dropped); });
}

bool CTavlikDlg::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasUrls())
            break; // text dragged into a box stays the box's own
        if (event->type() == QEvent::Drop)
            dropEvent(drop);
        else if (event->type() == QEvent::DragEnter)
            dragEnterEvent(static_cast<QDragEnterEvent*>(event));
        else
            dragMoveEvent(static_cast<QDragMoveEvent*>(event));
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavlik
