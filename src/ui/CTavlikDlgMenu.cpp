// The main window's menu bar: the commands of the original menu, and the "Режим" menu
// with the opt-ins, the port on another machine and the language.

#include "ui/CTavlikDlg.h"

#include "portnames/PortNames.h"
#include "portnames/RemotePortName.h"
#include "rs232/CRs232.h"
#include "ui/Captions.h"
#include "ui/ControlIds.h"
#include "ui/RememberedFiles.h"
#include "ui/RemotePortList.h"
#include "ui/RemotePortProblems.h"
#include "ui/TitleFit.h"

#include <QAction>
#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>

#include <tuple>

namespace tavlik {

QAction* CTavlikDlg::AddMenuCommand(QWidget& menu, int id, const char* caption)
{
    auto* action = new QAction(&menu);
    SetCaption(*action, kContext, caption);
    action->setObjectName(QString::number(id));
    menu.addAction(action);
    menuCommands_[id] = action;
    return action;
}

QMenu* CTavlikDlg::NameSubmenu(QMenu* submenu, int id, const char* caption)
{
    SetCaption(*submenu->menuAction(), kContext, caption);
    submenu->menuAction()->setObjectName(QString::number(id));
    menuCommands_[id] = submenu->menuAction();
    return submenu;
}

void CTavlikDlg::BuildMenu()
{
    menuBar_ = new QMenuBar(this);
    // Commands straight on the bar. The about item stands in for the system-menu
    // item of the original, which this desktop's title bars do not offer.
    const std::pair<int, const char*> items[] = {
        {ID_MENU_ABOUT, QT_TRANSLATE_NOOP("CTavlikDlg", "О программе")},
        {ID_MENU_SETCOM, QT_TRANSLATE_NOOP("CTavlikDlg", "SetCom")},
        {IDM_ABOUTBOX, QT_TRANSLATE_NOOP("CTavlikDlg", "&About Tavlik...")},
    };
    for (const auto& [id, caption] : items) {
        QAction* action = AddMenuCommand(*menuBar_, id, caption);
        int command = id;
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
        if (id == ID_MENU_SETCOM)
            BuildModeMenu();
    }
}

void CTavlikDlg::BuildModeMenu()
{
    // A menu of its own, so that the commands on the bar stay as they were.
    QMenu* menu = NameSubmenu(menuBar_->addMenu(QString()), ID_MENU_MODE, QT_TRANSLATE_NOOP("CTavlikDlg", "Режим"));
    for (const ModeItem& item : ModeItems()) {
        QAction* action = AddMenuCommand(*menu, item.CommandId, item.Caption);
        action->setCheckable(true);
        action->setChecked(mode_.*item.Flag);
        connect(action, &QAction::toggled, this, [this, &item](bool on) { ApplyModeItem(item, on); });
    }
    menu->addSeparator();
    BuildLoaderMenu(*menu);
    connect(AddMenuCommand(*menu, ID_MENU_REMOTE_PORT, QT_TRANSLATE_NOOP("CTavlikDlg", "Порт на другой машине...")),
            &QAction::triggered, this, [this] { RunCommand(ID_MENU_REMOTE_PORT); });
    menu->addSeparator();
    BuildLanguageMenu(*menu);
}

void CTavlikDlg::BuildLanguageMenu(QMenu& menu)
{
    // Its caption is the same in both languages, so that a reader of either finds it.
    QMenu* languages =
        NameSubmenu(menu.addMenu(QString()), ID_MENU_LANGUAGE, QT_TRANSLATE_NOOP("CTavlikDlg", "Язык / Language"));
    auto* group = new QActionGroup(languages);
    const WindowLanguage current = CurrentWindowLanguage(*QCoreApplication::instance());
    // Each language under its own name.
    const std::tuple<int, const char*, WindowLanguage> items[] = {
        {ID_MENU_RUSSIAN, QT_TRANSLATE_NOOP("CTavlikDlg", "Русский"), WindowLanguage::Russian},
        {ID_MENU_ENGLISH, QT_TRANSLATE_NOOP("CTavlikDlg", "English"), WindowLanguage::English},
    };
    for (const auto& [id, caption, language] : items) {
        QAction* action = AddMenuCommand(*languages, id, caption);
        action->setCheckable(true);
        action->setChecked(language == current);
        group->addAction(action);
        const WindowLanguage chosen = language;
        connect(action, &QAction::triggered, this, [this, chosen] { ChooseLanguage(chosen); });
    }
}

void CTavlikDlg::BuildLoaderMenu(QMenu& menu)
{
    QMenu* loaders = NameSubmenu(menu.addMenu(QString()), ID_MENU_LOADER, QT_TRANSLATE_NOOP("CTavlikDlg", "Загрузчик"));
    auto* group = new QActionGroup(loaders);
    // The boards by the names on them, the protocols by the names avrdude gives them.
    const std::tuple<int, const char*, LoaderKind> items[] = {
        {ID_MENU_LOADER_CLASSIC, QT_TRANSLATE_NOOP("CTavlikDlg", "Классический (classic)"), LoaderKind::Classic},
        {ID_MENU_LOADER_ARDUINO, QT_TRANSLATE_NOOP("CTavlikDlg", "Uno, Nano: optiboot (arduino, 115200)"),
         LoaderKind::Arduino},
        {ID_MENU_LOADER_WIRING, QT_TRANSLATE_NOOP("CTavlikDlg", "Mega 2560: STK500v2 (wiring, 115200)"),
         LoaderKind::Wiring},
        {ID_MENU_LOADER_AUTO, QT_TRANSLATE_NOOP("CTavlikDlg", "Автоматически: тот, что ответит (auto)"),
         LoaderKind::Auto},
    };
    for (const auto& [id, caption, loader] : items) {
        QAction* action = AddMenuCommand(*loaders, id, caption);
        action->setCheckable(true);
        action->setChecked(loader == mode_.Family);
        group->addAction(action);
        const LoaderKind chosen = loader;
        connect(action, &QAction::triggered, this, [this, chosen] { ChooseLoader(chosen); });
    }
}

void CTavlikDlg::ChooseLoader(LoaderKind loader)
{
    if (loader == mode_.Family)
        return;
    mode_.Family = loader;
    MakeModeLoader();
    NoteSettingSaved(SaveWindowLoader(port_->Environment().ProfilePath, loader), "Loader");
    // The built-in virtual device is the board of the loader: opened again, it is the new one's.
    if (port_->PortName == kVirtualPortName && port_->IsOpen()) {
        port_->Close();
        port_->Open(0);
    }
    // The title named what the last loader found.
    ShowDevice({});
}

void CTavlikDlg::ApplyModeItem(const ModeItem& item, bool on)
{
    mode_.*item.Flag = on;
    link_.SetTiming(mode_.FastLink ? LinkTiming::Fast : LinkTiming::Standard);
    NoteSettingSaved(SaveModeItem(port_->Environment().ProfilePath, item, on), item.Key);
    if (item.Flag == &WindowMode::RememberFiles && on) {
        if (!loadedProgram_.empty())
            NoteSettingSaved(SaveRememberedProgram(port_->Environment().ProfilePath, loadedProgram_), "ProgramFile");
        if (!loadedEeprom_.empty())
            NoteSettingSaved(SaveRememberedEeprom(port_->Environment().ProfilePath, loadedEeprom_), "EepromFile");
    }
    if (item.Flag == &WindowMode::FollowLog && on)
        FollowLog();
}

void CTavlikDlg::ChooseLanguage(WindowLanguage language)
{
    if (!UseWindowLanguage(*QCoreApplication::instance(), language)) {
        // The English texts are missing: say so in both languages, and stay Russian.
        MessageBox("English texts not found / Английские тексты не найдены: " +
                       CatalogueDirectories().join(QStringLiteral(", ")).toStdString(),
                   MB_OK | MB_ICONWARNING);
        MenuCommand(ID_MENU_RUSSIAN)->setChecked(true);
        return;
    }
    NoteSettingSaved(SaveWindowLanguage(port_->Environment().ProfilePath, language), "Language");
}

void CTavlikDlg::NoteSettingSaved(bool saved, const std::string& key)
{
    if (!saved)
        AppendLog("Setting " + key + " not saved: " + port_->Environment().ProfilePath + " cannot be written\r\n");
}

void CTavlikDlg::AskRemotePort()
{
    QInputDialog dialog(this);
    dialog.setWindowTitle(Translated(kContext, QT_TRANSLATE_NOOP("CTavlikDlg", "Порт на другой машине")));
    dialog.setLabelText(Translated(kContext, QT_TRANSLATE_NOOP("CTavlikDlg", "Имя порта (rfc2217://HOST:PORT):")));
    dialog.setTextValue(QString::fromLatin1(kRemotePortPrefix));
    FitTitle(dialog);
    for (;;) {
        const bool entered = inputDialogRunner_ ? inputDialogRunner_(dialog) : dialog.exec() == QDialog::Accepted;
        if (!entered)
            return;
        const std::string name = dialog.textValue().trimmed().toStdString();
        // The same check as the command line's, before a connection is tried.
        std::string problem;
        if (!ParseRemotePortName(name, problem)) {
            MessageBox(Translated(kContext, QT_TRANSLATE_NOOP("CTavlikDlg", "Имя «%1» не подходит: %2."))
                           .arg(QString::fromStdString(name), RemotePortProblemText(problem))
                           .toStdString(),
                       MB_OK | MB_ICONWARNING);
            continue;
        }
        if (AddRemotePort(remotePorts_, name))
            NoteSettingSaved(SaveRemotePorts(port_->Environment().ProfilePath, remotePorts_), "RemotePort");
        MessageBox(Translated(kContext, QT_TRANSLATE_NOOP("CTavlikDlg", "Порт %1 есть в списке «SetCom»."))
                       .arg(QString::fromStdString(name))
                       .toStdString(),
                   MB_OK | MB_ICONINFORMATION);
        return;
    }
}


} // namespace tavlik
