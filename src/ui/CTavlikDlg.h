#pragma once
// The main window, template 102: file boxes, log panel, progress display and a button
// per job. It owns the memory images and the link, and shows what the jobs report
// through its services (ui/JobWindow.h). While a job runs, every button, check box and
// menu item is disabled, and closing the window waits until the job has returned.

#include "host/JobEvents.h"
#include "image/MemoryImages.h"
#include "protocol/BootLink.h"
#include "protocol/ClassicLoader.h"
#include "ui/ControlTemplate.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include "ui/WindowMode.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

class QAction;
class QMenuBar;
class QPlainTextEdit;

namespace tavlik {

class CRs232;

class CTavlikDlg : public QDialog {
    Q_OBJECT
public:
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
    BootLink& Link() { return link_; }
    const ClassicLoader& Loader() const { return loader_; }
    const WindowMode& Mode() const { return mode_; }

    // Test hooks: how message boxes, file dialogs and the modal sub-dialogs (about
    // box, port settings) are run. Empty means modally, as in the program.
    void SetBoxRunner(BoxRunner runner) { boxRunner_ = std::move(runner); }
    void SetFileDialogRunner(FileDialogRunner runner) { fileDialogRunner_ = std::move(runner); }
    void SetSubDialogRunner(std::function<void(QDialog&)> runner) { subDialogRunner_ = std::move(runner); }

public slots:
    void accept() override; // Exit, OnOK: the panel's text goes into LogText
    void reject() override; // Esc, the close box
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildMenu();
    void BuildModeMenu();
    // A check item of the mode menu changed: the link and the profile follow.
    void ApplyMode();
    void OnInitDialog();
    void RunSubDialog(QDialog& dialog);
    void OpenPortSettings();
    void OpenAboutBox();
    QPlainTextEdit* Panel() const;

    CRs232* port_;
    std::unique_ptr<MemoryImages> images_;
    std::minstd_rand random_;
    WindowMode mode_;
    BootLink link_;
    ClassicLoader loader_;
    bool latencyHintShown_ = false;
    // Once, at the first device job: what went wrong before the window opened.
    void ReportStartUp();
    bool startUpReported_ = false;
    std::string LogText_;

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
};

} // namespace tavlik
