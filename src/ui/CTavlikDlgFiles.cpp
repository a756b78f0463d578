// The main window's files beyond its "..." buttons: the files remembered from the last
// run, the buttons' recent files, and files dropped on the window, all through the
// loaders of the buttons; and the log saved to a file or copied.

#include "ui/CTavlikDlg.h"

#include "rs232/CRs232.h"
#include "ui/ButtonJobs.h"
#include "ui/ControlIds.h"
#include "ui/Captions.h"
#include "ui/DroppedFiles.h"
#include "image/SafeSave.h"
#include "ui/RecentFiles.h"
#include "ui/RememberedFiles.h"

#include <QAction>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstring>

namespace tavlik {

// RunAsJob returns after the work has, so path can be captured by reference and quietBoxes_ spans
// just this load. loaderId must be a button that has a job, as load is dereferenced as it comes.
void CTavlikDlg::LoadFile(int loaderId, const std::string& path, bool quiet)
{
    const JobEntry* load = JobOfButton(loaderId);
    quietBoxes_ = quiet;
    RunAsJob([this, load, &path] { RunEntry(*load, path); });
    quietBoxes_ = false;
}

void CTavlikDlg::LoadRememberedFiles()
{
    // Qualified, because the bare name would find this member, which takes no arguments, instead
    // of the free function.
    const RememberedFiles files = tavlik::LoadRememberedFiles(port_->LoadedProfile());
    // An empty path is skipped: passed on, it would make the load ask for a file.
    if (!files.Program.empty())
        LoadFile(IDC_LOAD_PROGRAM, files.Program, true);
    if (!files.Eeprom.empty())
        LoadFile(IDC_LOAD_EEPROM, files.Eeprom, true);
}

// Call it after a successful load, since the names are read from images_. The recent list is saved
// whatever the mode; the remembered file reaches the profile only with RememberFiles on.
void CTavlikDlg::RememberLoadedFile(JobKind load)
{
    const std::string& profile = port_->Environment().ProfilePath;
    const bool program = load == JobKind::HexInfo;
    std::vector<std::string>& recent = RecentOf(program ? IDC_LOAD_PROGRAM : IDC_LOAD_EEPROM);
    AddRecentFile(recent, program ? images_->ProgramFileName : images_->EepromFileName);
    NoteSettingSaved(SaveRecentFiles(profile, program ? RecentSide::Program : RecentSide::Eeprom, recent),
                     program ? "ProgramRecent" : "EepromRecent");
    if (program) {
        // Kept with the option off too, so that ApplyModeItem can save it when RememberFiles is
        // switched on later.
        loadedProgram_ = images_->ProgramFileName;
        if (mode_.RememberFiles)
            NoteSettingSaved(SaveRememberedProgram(profile, loadedProgram_), "ProgramFile");
    } else {
        loadedEeprom_ = images_->EepromFileName;
        if (mode_.RememberFiles)
            NoteSettingSaved(SaveRememberedEeprom(profile, loadedEeprom_), "EepromFile");
    }
}

// Gives the window's own list, so a caller's change to it stays. Any id but IDC_LOAD_PROGRAM gets
// the EEPROM list.
std::vector<std::string>& CTavlikDlg::RecentOf(int buttonId)
{
    return buttonId == IDC_LOAD_PROGRAM ? recentProgram_ : recentEeprom_;
}

std::unique_ptr<QMenu> CTavlikDlg::RecentFilesMenu(int buttonId)
{
    // Without a parent: the caller owns it, whichever of the two goes first.
    auto menu = std::make_unique<QMenu>();
    const std::vector<std::string>& recent = RecentOf(buttonId);
    if (recent.empty())
        menu->addAction(Translated(kContext, QT_TRANSLATE_NOOP("CTavlikDlg", "Файлов ещё не было")))->setEnabled(false);
    for (const std::string& path : recent) {
        QAction* entry = menu->addAction(QString::fromStdString(path));
        entry->setEnabled(!jobRunning_);
        // A copy: the list changes with the load.
        connect(entry, &QAction::triggered, this, [this, buttonId, path] {
            // Asked again at the click, since a job may have begun after the entry was enabled.
            if (!jobRunning_)
                LoadFile(buttonId, path, false);
        });
    }
    return menu;
}

void CTavlikDlg::BuildContextMenus()
{
    for (int id : {IDC_LOAD_PROGRAM, IDC_LOAD_EEPROM}) {
        QWidget* button = Control(id);
        button->setToolTip(Translated(kContext, QT_TRANSLATE_NOOP("CTavlikDlg", "Правая кнопка мыши: последние файлы")));
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        // Built anew at each request, the menu shows the list as it is now; the temporary pointer
        // keeps it alive until exec returns.
        connect(button, &QWidget::customContextMenuRequested, this, [this, id, button](const QPoint& at) {
            RecentFilesMenu(id)->exec(button->mapToGlobal(at));
        });
    }
    QPlainTextEdit* panel = Panel();
    const std::pair<int, const char*> items[] = {
        {ID_MENU_SAVE_LOG, QT_TRANSLATE_NOOP("CTavlikDlg", "Сохранить текст...")},
        {ID_MENU_COPY_LOG, QT_TRANSLATE_NOOP("CTavlikDlg", "Копировать весь текст")},
    };
    for (const auto& [id, caption] : items) {
        auto* action = new QAction(panel);
        SetCaption(*action, kContext, caption);
        action->setObjectName(QString::number(id));
        menuCommands_[id] = action;
        // A plain copy for the lambda, because C++17 does not let it capture a structured binding.
        const int command = id;
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
    }
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel, &QWidget::customContextMenuRequested, this, [this, panel](const QPoint& at) {
        // Qt leaves this menu to the caller to delete. Adding the two actions does not make it
        // their owner, so they remain for the next request.
        std::unique_ptr<QMenu> menu(panel->createStandardContextMenu());
        menu->addSeparator();
        menu->addAction(MenuCommand(ID_MENU_SAVE_LOG));
        menu->addAction(MenuCommand(ID_MENU_COPY_LOG));
        menu->exec(panel->mapToGlobal(at));
    });
}

void CTavlikDlg::SaveLog()
{
    FileDialogRequest request;
    request.Save = true;
    request.Title = Translated(kContext, QT_TRANSLATE_NOOP("CTavlikDlg", "Сохранить текст")).toStdString();
    request.DefaultExtension = "txt";
    // Captions and patterns alternate between the bars, and a double bar ends the list; a
    // translation has to keep that form.
    request.Filter =
        Translated(kContext, QT_TRANSLATE_NOOP("CTavlikDlg", "Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*||"))
            .toStdString();
    std::string path;
    if (!FileDialog(request, path))
        return;
    // The panel's line ends as this system's files have them.
    QString text = QString::fromStdString(LogText_);
    // "a\r\nb", four characters, becomes "a\nb", three; a lone "\r" stays.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QByteArray bytes = text.toUtf8();
    int error = 0;
    // The write counts as done only when fwrite took every byte of the UTF-8 text; an empty log
    // writes 0 of 0 and passes.
    const SaveOutcome saved = SaveFileSafely(
        path, [&](std::FILE* stream) { return std::fwrite(bytes.data(), 1, std::size_t(bytes.size()), stream) == std::size_t(bytes.size()); },
        [] { return true; }, &error);
    if (saved == SaveOutcome::Saved)
        return;
    // For a failed open, what SavePathProblem says about the path comes first; if it says nothing,
    // or the write failed, the system's error text is shown.
    const std::string reason = saved == SaveOutcome::OpenFailed && !SavePathProblem(path).empty() ? SavePathProblem(path)
                                                                                                  : std::strerror(error);
    MessageBox((saved == SaveOutcome::OpenFailed ? "Error open " : "Error write ") + path + "\nReason: " + reason,
               MB_OK | MB_ICONWARNING);
}

// Takes the panel's text, whose lines end in "\n", where SaveLog starts from LogText_.
void CTavlikDlg::CopyLog() { QGuiApplication::clipboard()->setText(Panel()->toPlainText()); }

void CTavlikDlg::LoadDroppedFiles(const DroppedFiles& files)
{
    if (jobRunning_)
        return; // a job began before the drop's turn came
    // Each file is a job of its own, and the program's has returned before the EEPROM's starts.
    if (!files.Program.isEmpty())
        LoadFile(IDC_LOAD_PROGRAM, files.Program.toStdString(), false);
    if (!files.Eeprom.isEmpty())
        LoadFile(IDC_LOAD_EEPROM, files.Eeprom.toStdString(), false);
}

// While a job runs the files are not even sorted; otherwise it matters only that SortDroppedFiles
// gives a result.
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
    // Checked once more at the drop, because a job may have begun since the last move was
    // accepted.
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
        // Qt derives the enter event from the move event and that from the drop event, so this
        // cast holds for all three types.
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasUrls())
            break; // text dragged into a box stays the box's own
        if (event->type() == QEvent::Drop)
            dropEvent(drop);
        else if (event->type() == QEvent::DragEnter)
            dragEnterEvent(static_cast<QDragEnterEvent*>(event));
        else
            dragMoveEvent(static_cast<QDragMoveEvent*>(event));
        // True keeps the event from the box under the pointer, which could otherwise take the
        // files' addresses as text; the handler's accept or ignore stands.
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavlik
