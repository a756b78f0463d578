#include "ui/CTavlikDlg.h"

#include "image/FileLoaders.h"
#include "protocol/LoaderFacts.h"
#include "ui/AppIcon.h"
#include "ui/ButtonJobs.h"
#include "ui/CAboutDlg.h"
#include "ui/CSetComDlg.h"
#include "ui/Captions.h"
#include "ui/ControlIds.h"
#include "ui/GrowingLog.h"
#include "ui/JobTexts.h"
#include "ui/JobWindow.h"
#include "ui/LogPanelText.h"
#include "ui/RecentFiles.h"
#include "ui/RemotePortList.h"
#include "portnames/RemotePortName.h"
#include "rs232/CRs232.h"
#include "rs232/ResetPulse.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tavlik {

namespace {

constexpr const char* kProgramFileLabel = QT_TRANSLATE_NOOP("CTavlikDlg", "Файл программы (*.hex)");
constexpr const char* kEepromFileLabel = QT_TRANSLATE_NOOP("CTavlikDlg", "Файл ПЗУ (*_eep.hex)");

constexpr ControlTemplate kMainTemplate[] = {
    {IDC_EXIT, ControlKind::DefaultButton, QT_TRANSLATE_NOOP("CTavlikDlg", "Выход"), 350, 200, 55, 14},
    {IDC_PROGRAM_PATH, ControlKind::Edit, "", 5, 15, 210, 12},
    {IDC_LOAD_PROGRAM, ControlKind::Button, "...", 220, 15, 15, 12},
    {IDC_LOAD_EEPROM, ControlKind::Button, "...", 220, 40, 15, 12},
    {IDC_EEPROM_PATH, ControlKind::Edit, "", 5, 40, 210, 12},
    {IDC_LOG, ControlKind::LogPanel, "", 5, 60, 140, 120},
    {IDC_LINK_TEST, ControlKind::Button, QT_TRANSLATE_NOOP("CTavlikDlg", "Тест связи"), 155, 60, 50, 14},
    {IDC_READ_VERSION, ControlKind::Button, QT_TRANSLATE_NOOP("CTavlikDlg", "Считать версию"), 155, 80, 65, 14},
    {IDC_WRITE_PROGRAM, ControlKind::Button, QT_TRANSLATE_NOOP("CTavlikDlg", "Записать программу"), 155, 100, 85, 14, false},
    {IDC_VERIFY_PROGRAM, ControlKind::Button, QT_TRANSLATE_NOOP("CTavlikDlg", "Сверить программу"), 155, 120, 85, 14, false},
    {IDC_WRITE_EEPROM, ControlKind::Button, QT_TRANSLATE_NOOP("CTavlikDlg", "Записать ПЗУ"), 155, 140, 65, 14, false},
    {IDC_VERIFY_EEPROM, ControlKind::Button, QT_TRANSLATE_NOOP("CTavlikDlg", "Сверить ПЗУ"), 155, 160, 65, 14, false},
    {kNoControlId, ControlKind::Label, kProgramFileLabel, 75, 1, 84, 8},
    {kNoControlId, ControlKind::Label, kEepromFileLabel, 75, 30, 76, 8},
    {IDC_PROGRESS, ControlKind::ProgressBar, "", 5, 200, 105, 10},
    {IDC_PERCENT, ControlKind::Label, "100.0%", 120, 200, 30, 8},
    {IDC_TEST_BUFFER, ControlKind::Button, QT_TRANSLATE_NOOP("CTavlikDlg", "Тест зап в буф"), 255, 15, 70, 14, false},
    {IDC_TEST_FLASH, ControlKind::Button, QT_TRANSLATE_NOOP("CTavlikDlg", "Тест зап флэш"), 330, 15, 70, 14, false},
    {IDC_TEST_EEPROM, ControlKind::Button, QT_TRANSLATE_NOOP("CTavlikDlg", "Тест зап ПЗУ"), 255, 35, 70, 14, false},
    {IDC_START, ControlKind::Button, QT_TRANSLATE_NOOP("CTavlikDlg", "Старт прогр.  и выход"), 255, 200, 85, 14},
    {IDC_READ_FUSES, ControlKind::Button, QT_TRANSLATE_NOOP("CTavlikDlg", "Чтение Fuse байт"), 330, 35, 70, 14},
    {IDC_WRITE_LOCK, ControlKind::Button, QT_TRANSLATE_NOOP("CTavlikDlg", "Запись Blb бит"), 285, 81, 70, 14, false},
    {IDC_BLB01, ControlKind::CheckBox, QT_TRANSLATE_NOOP("CTavlikDlg", "Blb01 запрет записи в App"), 271, 110, 105, 10, false},
    {IDC_BLB02, ControlKind::CheckBox, QT_TRANSLATE_NOOP("CTavlikDlg", "Blb02 запрет чтения из App"), 271, 126, 110, 10, false},
    {IDC_BLB11, ControlKind::CheckBox, QT_TRANSLATE_NOOP("CTavlikDlg", "Blb11 запрет записи в Boot"), 271, 150, 108, 10, false},
    {IDC_BLB12, ControlKind::CheckBox, QT_TRANSLATE_NOOP("CTavlikDlg", "Blb12 запрет чтения из Boot"), 271, 166, 111, 10, false},
    {kNoControlId, ControlKind::GroupBox, QT_TRANSLATE_NOOP("CTavlikDlg", "BootLock"), 265, 140, 120, 40},
    {kNoControlId, ControlKind::GroupBox, QT_TRANSLATE_NOOP("CTavlikDlg", "AppLock"), 265, 100, 120, 40},
    {IDC_READ_EEPROM, ControlKind::MultiLineButton, QT_TRANSLATE_NOOP("CTavlikDlg", "Считать ПЗУ и записать в файл"), 155, 180, 65, 22},
    {IDC_CLEAR_LOG, ControlKind::Button, QT_TRANSLATE_NOOP("CTavlikDlg", "Очистить текст"), 5, 185, 60, 13},
    {kNoControlId, ControlKind::GroupBox, QT_TRANSLATE_NOOP("CTavlikDlg", "Биты защиты"), 250, 70, 145, 120},
    {IDC_READ_PROGRAM, ControlKind::Button, QT_TRANSLATE_NOOP("CTavlikDlg", "Чтение программы"), 255, 55, 70, 14, false},
};

constexpr int kWindowWidth = 412;
constexpr int kWindowHeight = 221;

// The log line before a device job run with the fast timing; the standard one says nothing.
constexpr const char* kFastTimingLog = "Link timing: fast\r\n";

// After "Prog:255.255" from a loader that keeps no version of the program.
constexpr const char* kNoProgramVersionLog =
    "Prog:255.255: this loader keeps no program version; these are the two erased bytes below it, where a program "
    "may keep its own\r\n";

// The verify that follows a successful write when the opt-in asks for it.
const JobEntry* VerifyAfter(JobKind written)
{
    if (written == JobKind::WriteProgram)
        return &EntryOf(JobKind::VerifyProgram);
    if (written == JobKind::WriteEeprom)
        return &EntryOf(JobKind::VerifyEeprom);
    return nullptr;
}

// A job's name, for the status bar: its button's caption, a load's by its field's label.
const char* JobCaption(int controlId)
{
    if (controlId == IDC_LOAD_PROGRAM)
        return kProgramFileLabel;
    if (controlId == IDC_LOAD_EEPROM)
        return kEepromFileLabel;
    const auto* found = std::ranges::find(kMainTemplate, controlId, &ControlTemplate::Id);
    return found == std::end(kMainTemplate) ? "" : found->Text;
}

// The last line of lines that end in "\r\n", without its end.
std::string LastLine(const std::string& lines)
{
    const std::size_t end = lines.find_last_not_of("\r\n");
    if (end == std::string::npos)
        return {};
    const std::size_t before = lines.find_last_of("\r\n", end);
    const std::size_t begin = before == std::string::npos ? 0 : before + 1;
    return lines.substr(begin, end + 1 - begin);
}

} // namespace

CTavlikDlg::CTavlikDlg(CRs232* port, QWidget* parent)
    : QDialog(parent), port_(port), images_(std::make_unique<MemoryImages>()),
      mode_(LoadWindowMode(port->LoadedProfile())),
      link_(*port,
            [this](const std::string& report) { MessageBox(TranslatedJobText(report), MB_OK | MB_ICONWARNING); },
            LinkTiming::Standard),
      remotePorts_(LoadRemotePorts(port->LoadedProfile()))
{
    images_->NamedPart = mode_.NamedPart;
    MakeModeLoader();
    link_.SetTiming(mode_.FastLink ? LinkTiming::Fast : LinkTiming::Standard);
    // A port on another machine that the profile names stays in the list once another is chosen.
    if (IsRemotePortName(port_->PortName) && AddRemotePort(remotePorts_, port_->PortName))
        SaveRemotePorts(port_->Environment().ProfilePath, remotePorts_);
    UpdateTitle();
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(DialogFont());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // At first the template's size; larger, the log grows (ui/GrowingLog.h).
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    BuildMenu();
    layout->setMenuBar(menuBar_);

    DialogUnits units(font());
    auto* client = new QWidget(this);
    client->setMinimumSize(units.Size(kWindowWidth, kWindowHeight));
    client->resize(client->minimumSize());
    layout->addWidget(client, 1);
    controls_ = BuildControls(*client, kMainTemplate, units, kContext);
    for (const auto& [id, control] : controls_)
        wanted_[id] = control->isEnabled();
    ShowWhatTheLoaderCannotDo();
    new GrowingLog(*client, *Control(IDC_LOG), {Control(IDC_PROGRAM_PATH), Control(IDC_EEPROM_PATH)});
    auto* statusBar = new QStatusBar(this);
    layout->addWidget(statusBar);
    status_ = std::make_unique<WindowStatus>(*statusBar);
    resize(minimumSizeHint());

    connect(static_cast<QPushButton*>(Control(IDC_EXIT)), &QPushButton::clicked, this, &CTavlikDlg::accept);
    for (const ButtonJob& button : kButtonJobs) {
        const int id = button.ControlId;
        connect(static_cast<QAbstractButton*>(Control(id)), &QAbstractButton::clicked, this,
                [this, id] { RunCommand(id); });
    }
    connect(static_cast<QAbstractButton*>(Control(IDC_CLEAR_LOG)), &QAbstractButton::clicked, this,
            [this] { RunCommand(IDC_CLEAR_LOG); });

    recentProgram_ = LoadRecentFiles(port_->LoadedProfile(), RecentSide::Program);
    recentEeprom_ = LoadRecentFiles(port_->LoadedProfile(), RecentSide::Eeprom);
    BuildContextMenus();
    OnInitDialog();

    setAcceptDrops(true);
    for (QWidget* child : findChildren<QWidget*>())
        if (child->acceptDrops())
            child->installEventFilter(this);
    if (mode_.RememberFiles)
        LoadRememberedFiles();
}

CTavlikDlg::~CTavlikDlg() = default;

void CTavlikDlg::OnInitDialog()
{
    Panel()->setPlainText(PanelTextFromLog(LogText_));
    setWindowIcon(AppIcon());
    static_cast<QProgressBar*>(Control(IDC_PROGRESS))->setRange(0, kProgressRange);
    static_cast<QProgressBar*>(Control(IDC_PROGRESS))->setValue(0);
    SetItemText(IDC_PERCENT, "0.0");
    // The settings came from elsewhere, or will not be kept: the user learns it now, not
    // at the first job or when a ticked item is lost.
    if (const std::string notRead = ProfileNotReadText(port_->LoadedProfile()); !notRead.empty())
        AppendLog(notRead + "\r\n");
    if (const std::string notWritten = ProfileNotWrittenText(port_->LoadedProfile()); !notWritten.empty())
        AppendLog(notWritten + "\r\n");
    if (!mode_.UnknownPart.empty())
        AppendLog("Part=" + mode_.UnknownPart + " in the profile names no part known (" + PartNames() +
                  "); the files load for the classic part\r\n");
    if (!mode_.UnknownLoader.empty())
        AppendLog("Loader=" + mode_.UnknownLoader + " in the profile names no loader known (" + LoaderNameList() +
                  "); the classic loader is used\r\n");
    link_.DrainInput();
    UpdateStatus();
    Control(IDC_EXIT)->setFocus();
}

QWidget* CTavlikDlg::Control(int id) const { return FindControl(controls_, id); }

QAction* CTavlikDlg::MenuCommand(int id) const
{
    auto found = menuCommands_.find(id);
    return found == menuCommands_.end() ? nullptr : found->second;
}

QPlainTextEdit* CTavlikDlg::Panel() const { return static_cast<QPlainTextEdit*>(Control(IDC_LOG)); }

bool CTavlikDlg::RunCommand(int id)
{
    if (jobRunning_)
        return false;
    switch (id) {
    case IDC_EXIT:
        accept();
        return true;
    case ID_MENU_ABOUT:
        return true; // the menu's "О программе" has no action
    case ID_MENU_SETCOM:
        OpenPortSettings();
        return true;
    case IDC_CLEAR_LOG:
        ClearLog();
        return true;
    case ID_MENU_SAVE_LOG:
        SaveLog();
        return true;
    case ID_MENU_COPY_LOG:
        CopyLog();
        return true;
    default:
        break;
    }
    if (id == ID_MENU_REMOTE_PORT) {
        AskRemotePort();
        return true;
    }
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        OpenAboutBox();
        return true;
    }
    const JobEntry* entry = JobOfButton(id);
    if (entry == nullptr)
        return false;
    return RunAsJob([this, entry] { RunEntry(*entry); });
}

void CTavlikDlg::RunEntry(const JobEntry& entry, const std::string& path)
{
    if (entry.NeedsDevice) {
        ReopenLostPort();
        ReportStartUp();
    }
    if (entry.NeedsDevice && link_.Timing() == LinkTiming::Fast) {
        AppendLog(kFastTimingLog);
        // Once per window: how to make an adapter that holds replies back faster.
        if (const std::string hint = port_->LatencyHint(); !hint.empty() && !latencyHintShown_) {
            latencyHintShown_ = true;
            AppendLog(hint + "\r\n");
        }
    }
    JobWindow events(*this);
    // A job button works on what the "..." buttons loaded; those run their load alone.
    if (entry.RunJob == nullptr) {
        BeginJobStatus(entry);
        const bool loaded = LoadInputFile(*entry.LoadsFile, *images_, events, path);
        EndJobStatus(loaded);
        if (loaded)
            RememberLoadedFile(entry.Kind);
        return;
    }
    // A job the user declines sends nothing and resets nothing.
    if (entry.NeedsDevice && !ConfirmJob(entry, loaders_->Current(), events))
        return;
    // The Arduino loaders pulse the lines themselves when they begin a session.
    if (entry.NeedsDevice && mode_.ResetBeforeJob && !ResetsBoardItself(mode_.Family))
        PulseResetBeforeJob();
    JobInput input = events.Input();
    input.Confirmed = entry.Question != nullptr;
    const int done = RunJobReportingGoneDevice(entry, events, input);
    // The device has answered: the title names what is at the other end.
    if (entry.NeedsDevice && done == 1)
        ShowDevice({Loader().Target().Name, std::string(Loader().Name())});
    // The STK500 loaders read the two bytes below themselves as the program's version.
    if (entry.Kind == JobKind::Version && done == 1 && IsStk500Loader(mode_.Family) &&
        lastResultText_.ends_with("Prog:255.255"))
        AppendLog(kNoProgramVersionLog);
    // The link test says what answered: the loader, the part, the rate; on the classic
    // commands of the classic choice its log stays as it is.
    const bool classicAlone = mode_.Family == LoaderKind::Classic && !loaders_->TellsPart();
    if (entry.Kind == JobKind::Version && events.Versions() && !classicAlone)
        AppendLog(FactsLine(FactsOf(*loaders_, *port_, *events.Versions())) + "\r\n");
    if (const JobEntry* verify = VerifyAfter(entry.Kind); verify != nullptr && done == 1 && mode_.VerifyAfterWrite)
        RunJobReportingGoneDevice(*verify, events, input);
}

void CTavlikDlg::MakeModeLoader()
{
    StkLoaderSettings settings;
    settings.ExpectedPart = mode_.NamedPart;
    settings.Reset = &reset_;
    loaders_ = std::make_unique<BoardLoaders>(
        mode_.Family, link_,
        [this](const std::string& report) { MessageBox(TranslatedJobText(report), MB_OK | MB_ICONWARNING); },
        settings, mode_.Loader);
    images_->UnnamedPart = &UnnamedFilePart(mode_.Family);
    ShowWhatTheLoaderCannotDo();
}

void CTavlikDlg::ShowWhatTheLoaderCannotDo()
{
    if (controls_.empty())
        return; // before the controls: the constructor comes back here
    cannotDo_.clear();
    for (const ButtonJob& button : kButtonJobs) {
        const JobEntry& entry = EntryOf(button.Kind);
        QWidget* control = Control(button.ControlId);
        const bool cannot = entry.NeedsDevice && Loader().Can().FirstMissing(entry.Needs).has_value();
        if (cannot)
            cannotDo_.insert(button.ControlId);
        control->setToolTip(cannot ? Translated(kContext, QT_TRANSLATE_NOOP("CTavlikDlg", "Загрузчик %1 этого не умеет"))
                                         .arg(QString::fromStdString(std::string(Loader().Name())))
                                   : QString());
        EnableItem(button.ControlId, wanted_[button.ControlId]);
    }
}

int CTavlikDlg::RunJobReportingGoneDevice(const JobEntry& entry, JobEvents& events, const JobInput& input)
{
    BeginJobStatus(entry);
    BootLoader& loader = entry.NeedsDevice ? loaders_->ForJob(
                                                 entry.Needs, [&events](const std::string& line) { events.Log(line); },
                                                 !entry.ClassicCommandsOnly)
                                           : loaders_->Current();
    JobContext job{loader, events, *images_, random_, input};
    // The Arduino loaders are there to program what the file holds, and no more.
    job.Input.FilePagesOnly = input.FilePagesOnly || IsStk500Loader(loaders_->CurrentKind());
    const int done = tavlik::RunJob(entry, job);
    if (!done) {
        if (const std::string gone = port_->GoneDeviceLog(); !gone.empty())
            AppendLog(gone);
    }
    // The save that ended a read says where the data went.
    if (done == 1 && entry.SavesFile && !savePath_.empty())
        AppendLog("Saved to " + savePath_ + "\r\n");
    EndJobStatus(done == 1);
    return done;
}

void CTavlikDlg::BeginJobStatus(const JobEntry& entry)
{
    const ButtonJob* button = ButtonOfJob(entry.Kind);
    const bool drivesBar = button != nullptr && button->DrivesBar;
    // The bar and its label show the job that runs from its start, not the last one's end.
    if (drivesBar) {
        SetProgress(0);
        SetItemText(IDC_PERCENT, PercentLabel(0.0));
    }
    anyResult_ = false;
    lastResultText_.clear();
    savePath_.clear();
    const char* name = button != nullptr ? JobCaption(button->ControlId) : "";
    status_->JobBegan(name, drivesBar, port_->Environment().Time->NowMicros());
}

void CTavlikDlg::EndJobStatus(bool done)
{
    // A job that ends without a word was cancelled (a save dialog, a question).
    status_->JobEnded(done ? JobOutcome::Done : anyResult_ ? JobOutcome::Failed : JobOutcome::Cancelled,
                      lastResultText_, port_->Environment().Time->NowMicros());
    UpdateStatus();
}

void CTavlikDlg::NoteUnitDone(const JobProgress& progress)
{
    status_->UnitDone(progress.Done, progress.Total, port_->Environment().Time->NowMicros());
}

void CTavlikDlg::NoteResult(const JobResult& result)
{
    anyResult_ = true;
    std::string text = !result.LogLine.empty() ? result.LogLine : result.BoxText;
    // One line: the first of the text.
    text = text.substr(0, text.find_first_of("\r\n"));
    lastResultText_ = TranslatedJobText(text);
}

void CTavlikDlg::UpdateStatus()
{
    PortState state = PortState::Closed;
    std::string reason;
    if (port_->DeviceGone()) {
        state = PortState::Gone;
    } else if (port_->IsOpen()) {
        state = PortState::Open;
    } else if (const std::string failure = port_->OpenFailureLog(); !failure.empty()) {
        state = PortState::Failed;
        reason = LastLine(failure); // the system's reason
    }
    status_->ShowPort(port_->PortName, state, reason);
    UpdateTitle();
}

void CTavlikDlg::PulseResetBeforeJob()
{
    // A closed port is left alone: the job reports it.
    if (reset_.Reset(*port_, [this](const std::string& refused) { AppendLog(refused + "\r\n"); }))
        loaders_->Forget();
}

void CTavlikDlg::ReopenLostPort()
{
    // A device that went away (a simulator started again, an adapter plugged in again,
    // a server back) or was not there before is looked for under the same name; a port
    // the user closed stays closed.
    const bool gone = port_->DeviceGone();
    if (!gone && port_->OpenFailureLog().empty())
        return;
    if (port_->Open(0) && gone)
        AppendLog("Port " + port_->PortName + " opened again\r\n");
    UpdateStatus();
}

void CTavlikDlg::ReportStartUp()
{
    // Start-up opens the port in silence; a job's own texts ("ErrorExchange") cannot
    // tell why the port is not the one the user set up.
    if (startUpReported_)
        return;
    startUpReported_ = true;
    if (const std::string openFailure = port_->OpenFailureLog(); !openFailure.empty())
        AppendLog(openFailure);
}

bool CTavlikDlg::RunAsJob(const std::function<void()>& work)
{
    if (jobRunning_)
        return false;
    jobRunning_ = true;
    enabledBeforeJob_.clear();
    menuEnabledBeforeJob_.clear();
    const QPointer<QWidget> focusBefore = focusWidget();
    // A disabled button hands the focus on to the next tab stop, a path box, where the
    // keys typed during the job would replace the path: nothing holds it meanwhile.
    if (focusBefore && qobject_cast<QAbstractButton*>(focusBefore.data()) != nullptr)
        focusBefore->clearFocus();
    for (const auto& [id, control] : controls_) {
        if (qobject_cast<QAbstractButton*>(control) != nullptr) {
            enabledBeforeJob_[id] = control->isEnabled();
            control->setEnabled(false);
        }
    }
    for (const auto& [id, action] : menuCommands_) {
        menuEnabledBeforeJob_[id] = action->isEnabled();
        action->setEnabled(false);
    }
    const QPointer<QWidget> focusDuring = focusWidget();

    work();

    jobRunning_ = false;
    for (const auto& [id, enabled] : enabledBeforeJob_)
        Control(id)->setEnabled(enabled);
    for (const auto& [id, enabled] : menuEnabledBeforeJob_)
        MenuCommand(id)->setEnabled(enabled);
    enabledBeforeJob_.clear();
    menuEnabledBeforeJob_.clear();
    // Disabling pushed the focus off the button that started the job; give it back,
    // unless the user has put the focus somewhere else meanwhile.
    if (focusBefore && focusBefore != focusDuring && focusWidget() == focusDuring && focusBefore->isEnabled())
        focusBefore->setFocus();
    else if (focusWidget() == nullptr)
        Control(IDC_EXIT)->setFocus();

    if (pendingEnd_) {
        int end = *pendingEnd_;
        pendingEnd_.reset();
        if (end == QDialog::Accepted)
            accept();
        else
            reject();
    }
    return true;
}

void CTavlikDlg::accept()
{
    if (jobRunning_) {
        if (!pendingEnd_)
            pendingEnd_ = QDialog::Accepted;
        return;
    }
    LogText_ = LogFromPanelText(Panel()->toPlainText());
    QDialog::accept();
}

void CTavlikDlg::reject()
{
    if (jobRunning_) {
        if (!pendingEnd_)
            pendingEnd_ = QDialog::Rejected;
        return;
    }
    QDialog::reject();
}

void CTavlikDlg::keyPressEvent(QKeyEvent* event)
{
    // During a job keys reach the focused control only: Esc does not end the window
    // (the close box still does, once the job has returned).
    if (jobRunning_ && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CTavlikDlg::RunSubDialog(QDialog& dialog)
{
    if (subDialogRunner_)
        subDialogRunner_(dialog);
    else
        dialog.exec();
}

void CTavlikDlg::OpenPortSettings()
{
    PortListOptions options;
    options.OnCurrentPort = mode_.SetComOnCurrentPort;
    options.Loaders = loadersFound_;
    CSetComDlg dialog(port_, this, boxRunner_, remotePorts_, options);
    RunSubDialog(dialog);
    // Another port: what was known of the device on the old one no longer holds.
    ShowDevice({});
    UpdateStatus();
}

void CTavlikDlg::OpenAboutBox()
{
    CAboutDlg dialog(this);
    RunSubDialog(dialog);
}

void CTavlikDlg::UpdateTitle()
{
    setWindowTitle(WindowTitleText(port_->PortName, port_->BaudRate, device_, port_->IsOpen() && !port_->DeviceGone()));
}

void CTavlikDlg::ShowDevice(const DeviceIdentity& device)
{
    device_ = device;
    if (!device.Loader.empty())
        loadersFound_[port_->PortName] = device.Loader;
    UpdateTitle();
    if (status_)
        status_->ShowDevice(device);
}

void CTavlikDlg::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        RetranslateCaptions(*this);
        UpdateTitle();
        if (status_)
            status_->Retranslate();
    }
    QDialog::changeEvent(event);
}

// Window services.

int CTavlikDlg::MessageBox(const std::string& text, unsigned flags)
{
    if (quietBoxes_)
        return IDOK;
    return ShowMessageBox(this, text, flags, boxRunner_);
}

bool CTavlikDlg::FileDialog(const FileDialogRequest& request, std::string& chosenPath)
{
    return RunFileDialog(this, request, chosenPath, fileDialogRunner_, boxRunner_);
}

void CTavlikDlg::SetItemText(int id, const std::string& text)
{
    QWidget* control = Control(id);
    const QString shown = QString::fromStdString(text);
    if (id == IDC_LOG)
        Panel()->setPlainText(PanelTextFromLog(text));
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(shown);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(shown);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(shown);
}

void CTavlikDlg::EnableItem(int id, bool enable)
{
    wanted_[id] = enable;
    enable = enable && !cannotDo_.contains(id);
    // During a job the controls show disabled; the new state counts from its end.
    auto saved = enabledBeforeJob_.find(id);
    if (jobRunning_ && saved != enabledBeforeJob_.end()) {
        saved->second = enable;
        return;
    }
    if (QWidget* control = Control(id))
        control->setEnabled(enable);
}

void CTavlikDlg::CheckItem(int id, bool checked)
{
    if (auto* box = qobject_cast<QCheckBox*>(Control(id)))
        box->setChecked(checked);
}

bool CTavlikDlg::IsItemChecked(int id)
{
    auto* box = qobject_cast<QCheckBox*>(Control(id));
    return box != nullptr && box->isChecked();
}

void CTavlikDlg::AppendLog(const std::string& text)
{
    LogText_ += text;
    QPlainTextEdit* panel = Panel();
    // Whatever else the panel shows (typed text, a report put there directly) goes.
    if (LogFromPanelText(panel->toPlainText()) != LogText_)
        panel->setPlainText(PanelTextFromLog(LogText_));
    if (mode_.FollowLog)
        FollowLog();
}

void CTavlikDlg::FollowLog()
{
    QPlainTextEdit* panel = Panel();
    panel->moveCursor(QTextCursor::End);
    panel->verticalScrollBar()->setValue(panel->verticalScrollBar()->maximum());
}

void CTavlikDlg::ClearLog()
{
    LogText_.clear();
    Panel()->clear();
}

void CTavlikDlg::SetProgress(int position)
{
    static_cast<QProgressBar*>(Control(IDC_PROGRESS))->setValue(std::clamp(position, 0, kProgressRange));
}

void CTavlikDlg::PumpEvents() { QCoreApplication::processEvents(); }

void CTavlikDlg::EndWindow() { accept(); }

} // namespace tavlik
