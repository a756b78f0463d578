#pragma once
// The main window, template 102: file boxes, log panel, progress display and a button
// per job. It owns the memory images and the link, and shows what the jobs report
// through its services (ui/JobWindow.h). While a job runs, every button, check box and
// menu item is disabled, and closing the window waits until the job has returned.
// Beyond the template: the opt-ins of the "Режим" menu, the language, files dropped on
// it, and a title that says where it works.

#include "host/JobEvents.h"
#include "image/MemoryImages.h"
#include "jobs/JobTable.h"
#include "protocol/ClassicLink.h"
#include "protocol/BoardLoaders.h"
#include "protocol/LoaderChoice.h"
#include "rs232/ResetPolicy.h"
#include "ui/ControlTemplate.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include "ui/WindowLanguage.h"
#include "ui/WindowMode.h"
#include "ui/WindowTitle.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

class QAction;
class QInputDialog;
class QMenu;
class QMenuBar;
class QMimeData;
class QPlainTextEdit;

namespace tavlik {

class CRs232;
struct DroppedFiles;

class CTavlikDlg : public QDialog {
    Q_OBJECT
public:
    // The catalogue's context of the window's texts.
    static constexpr const char* kContext = "CTavlikDlg";

    // Builds the window and initialises it (progress range, label, a drain of the
    // line) before it is shown.
    explicit CTavlikDlg(CRs232* port, QWidget* parent = nullptr);
    ~CTavlikDlg() override;

    // Window services.
    // Modal; "\n" starts a line. Information icon only for MB_ICONINFORMATION, the
    // warning icon for everything else. Returns IDOK, IDYES or IDNO.
    int MessageBox(const std::string& text, unsigned flags);
    // True with the chosen full path; false when cancelled.
    bool FileDialog(const FileDialogRequest& request, std::string& chosenPath);
    void SetItemText(int id, const std::string& text);
    void EnableItem(int id, bool enable);
    void CheckItem(int id, bool checked);
    bool IsItemChecked(int id);
    // LogText += text, then the panel shows the whole LogText.
    void AppendLog(const std::string& text);
    void ClearLog();
    // The 0..248 bar; values outside show as the nearer end.
    void SetProgress(int position);
    // Lets every pending window event through without waiting for new ones.
    void PumpEvents();
    // Ends the window as its exit button does.
    void EndWindow();

    // A button's click or a menu command, by identifier. False when it was refused
    // because a job is running, or the identifier has no handler.
    bool RunCommand(int id);
    // Runs work as a job: controls disabled meanwhile and restored afterwards, with
    // the EnableItem calls made during it applied on top, and the focus given back to
    // the control that had it; a close asked for meanwhile is carried out once it has
    // returned. False when another job is running.
    bool RunAsJob(const std::function<void()>& work);
    bool JobRunning() const { return jobRunning_; }

    QWidget* Control(int id) const;
    QAction* MenuCommand(int id) const;
    QMenuBar* MenuBar() const { return menuBar_; }

    const std::string& LogText() const { return LogText_; }
    ClassicLink& Link() { return link_; }
    const BootLoader& Loader() const { return loaders_->Current(); }
    const WindowMode& Mode() const { return mode_; }
    // The ports on other machines that "SetCom" offers, in the profile's order.
    const std::vector<std::string>& RemotePorts() const { return remotePorts_; }

    // The part and the loader at the other end, for the title, once the host knows them;
    // a change of port forgets them.
    void ShowDevice(const DeviceIdentity& device);

    // Test hooks: how message boxes, file dialogs and the modal sub-dialogs (about
    // box, port settings) are run. Empty means modally, as in the program.
    void SetBoxRunner(BoxRunner runner) { boxRunner_ = std::move(runner); }
    void SetFileDialogRunner(FileDialogRunner runner) { fileDialogRunner_ = std::move(runner); }
    void SetSubDialogRunner(std::function<void(QDialog&)> runner) { subDialogRunner_ = std::move(runner); }
    // The question for a remote port's name: true with the name entered, false when cancelled.
    void SetInputDialogRunner(std::function<bool(QInputDialog&)> runner) { inputDialogRunner_ = std::move(runner); }

public slots:
    void accept() override; // Exit, OnOK: the panel's text goes into LogText
    void reject() override; // Esc, the close box
    void keyPressEvent(QKeyEvent* event) override;

protected:
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Files dragged over the path boxes and the log panel come to the window, not into
    // their text.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu();
    void BuildModeMenu();
    void BuildLanguageMenu(QMenu& menu);
    void BuildLoaderMenu(QMenu& menu);
    // The "Загрузчик" submenu's choice: the loader the jobs speak from now on, kept in
    // the profile.
    void ChooseLoader(LoaderKind loader);
    // The loader of mode_, and the part the files load for with it.
    void MakeModeLoader();
    QAction* AddMenuCommand(QWidget& menu, int id, const char* caption);
    // A submenu just added: its caption, and its entry under id as any menu command's.
    QMenu* NameSubmenu(QMenu* submenu, int id, const char* caption);
    // A check item of the mode menu changed: the link and the profile follow.
    void ApplyModeItem(const ModeItem& item, bool on);
    void ChooseLanguage(WindowLanguage language);
    void OnInitDialog();
    void RunSubDialog(QDialog& dialog);
    void OpenPortSettings();
    void OpenAboutBox();
    void AskRemotePort();
    void UpdateTitle();
    // The job of a control, with the opt-ins around it: the reset pulse before, the
    // verify after a write, the remembered file after a load. path: the file a load
    // takes; empty, it asks for one.
    void RunEntry(const JobEntry& entry, const std::string& path = {});
    void PulseResetBeforeJob();
    // The job on the loader that serves it, then the line of our own when the device
    // went away during it.
    int RunJobReportingGoneDevice(const JobEntry& entry, JobEvents& events, const JobInput& input);
    void RememberLoadedFile(JobKind load);
    // Runs a "..." button's loader on path instead of its dialog; quiet: its boxes are
    // not shown (the log has the same lines).
    void LoadFile(int loaderId, const std::string& path, bool quiet);
    void LoadRememberedFiles();
    // Files dropped on the window, loaded as their "..." buttons load them, into the
    // field their names say; refused while a job runs.
    bool TakesDrop(const QMimeData& dropped) const;
    void LoadDroppedFiles(const DroppedFiles& files);
    void FollowLog();
    QPlainTextEdit* Panel() const;

    CRs232* port_;
    std::unique_ptr<MemoryImages> images_;
    std::minstd_rand random_;
    WindowMode mode_;
    ClassicLink link_;
    // The window's one reset: before a job on our own loader when the mode asks for it,
    // and before each session of an STK500 loader.
    ResetPolicy reset_;
    std::unique_ptr<BoardLoaders> loaders_;
    bool latencyHintShown_ = false;
    // Once, at the first device job: what went wrong before the window opened.
    void ReportStartUp();
    bool startUpReported_ = false;
    std::string LogText_;
    DeviceIdentity device_;
    std::vector<std::string> remotePorts_;
    // The files of the last successful loads, for the opt-in that remembers them.
    std::string loadedProgram_;
    std::string loadedEeprom_;
    // A load run without its dialog shows no boxes (its log has the same lines).
    bool quietBoxes_ = false;

    ControlMap controls_;
    QMenuBar* menuBar_ = nullptr;
    std::map<int, QAction*> menuCommands_;

    bool jobRunning_ = false;
    // Enabled states to restore after the job, by control or command identifier.
    std::map<int, bool> enabledBeforeJob_;
    std::map<int, bool> menuEnabledBeforeJob_;
    std::optional<int> pendingEnd_; // Accepted or Rejected, asked for during a job

    BoxRunner boxRunner_;
    FileDialogRunner fileDialogRunner_;
    std::function<void(QDialog&)> subDialogRunner_;
    std::function<bool(QInputDialog&)> inputDialogRunner_;
};

} // namespace tavlik
