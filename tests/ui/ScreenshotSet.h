#pragma once
// The pictures of docs/screenshots, made from the real window on the virtual device in
// virtual time, and beside them screenshots.txt: each picture's name, its size in
// pixels and the texts it shows, in the order of its widgets. The documentation's
// command (`cmake --build build --target screenshots`) writes both; the test
// ui_ScreenshotsTest makes them again and compares the text, so that a change of the
// window that the pictures do not show fails until they are made again.

#include "UiTestSupport.h"
#include "ui/ControlIds.h"
#include "ui/CSetComDlg.h"
#include "ui/CTavlikDlg.h"
#include "ui/WindowLanguage.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QStatusBar>

namespace tavlik::test {

inline constexpr const char* kScreenshotList = "screenshots.txt";

// What a picture shows: its widgets' texts in order, menus with their items (a ticked
// one marked "[x]"). A path box shows its file's name, wherever the file lies.
inline QStringList ShownTexts(QWidget& shown)
{
    QStringList texts;
    if (shown.isWindow() && !shown.windowTitle().isEmpty())
        texts << QStringLiteral("title: ") + shown.windowTitle();
    QList<QWidget*> widgets = shown.findChildren<QWidget*>();
    widgets.prepend(&shown);
    for (QWidget* widget : widgets) {
        if (!widget->isVisibleTo(&shown) && widget != &shown)
            continue;
        if (auto* menu = qobject_cast<QMenu*>(widget)) {
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    texts << (action->isChecked() ? QStringLiteral("[x] ") : QString()) + action->text();
            continue;
        }
        if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
            for (QAction* action : bar->actions())
                texts << action->text();
            continue;
        }
        if (auto* list = qobject_cast<QListWidget*>(widget)) {
            for (int row = 0; row < list->count(); ++row)
                texts << list->item(row)->text();
            continue;
        }
        QString text = TextOf(widget);
        if (auto* edit = qobject_cast<QLineEdit*>(widget); edit != nullptr && text.startsWith(u'/'))
            text = QFileInfo(text).fileName();
        for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
            texts << line;
    }
    return texts;
}

class ScreenshotSet {
public:
    explicit ScreenshotSet(const QDir& target) : target_(target) {}

    // Every picture and the list; false when one could not be written.
    bool Make(const QString& programFile)
    {
        PortFixture fixture({"/dev/ttyUSB0", "/dev/ttyS0", "/run/user/1000/tavlik/sim0"},
                            "[RS-232]\nComPortNumber=0\nPortName=/dev/ttyUSB0\nBaudRate=115200\nFastLink=1\n");
        bool ok = MainWindow(fixture, programFile, QString());
        if (!UseWindowLanguage(*qApp, WindowLanguage::English))
            return false;
        ok = MainWindow(fixture, programFile, QStringLiteral("-en")) && ok;
        UseWindowLanguage(*qApp, WindowLanguage::Russian);
        return WriteList() && ok;
    }

    const QStringList& List() const { return list_; }

private:
    bool Save(QWidget& widget, const QString& name)
    {
        widget.show();
        QApplication::processEvents();
        const QPixmap picture = widget.grab();
        Note(name, picture.size(), ShownTexts(widget));
        return picture.save(target_.filePath(name));
    }

    void Note(const QString& name, const QSize& size, const QStringList& texts)
    {
        list_ << QStringLiteral("%1 %2x%3").arg(name).arg(size.width()).arg(size.height());
        for (const QString& text : texts)
            list_ << QStringLiteral("  ") + text;
    }

    bool WriteList()
    {
        QFile file(target_.filePath(QString::fromLatin1(kScreenshotList)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(list_.join(u'\n').toUtf8() + '\n');
        return true;
    }

    // The mode menu dropped down from the bar with its loader submenu open: both in one
    // picture, as the screen shows them.
    bool ModeMenu(CTavlikDlg& window, const QString& name)
    {
        QMenu* mode = window.MenuCommand(ID_MENU_MODE)->menu();
        QAction* loaderItem = window.MenuCommand(ID_MENU_LOADER);
        mode->popup(window.mapToGlobal(window.MenuBar()->actionGeometry(window.MenuCommand(ID_MENU_MODE)).bottomLeft()));
        QApplication::processEvents();
        mode->setActiveAction(loaderItem);
        QMenu* loaders = loaderItem->menu();
        const QRect item = mode->actionGeometry(loaderItem);
        // Where the screen would put it beside the menu: a small screen (offscreen's)
        // would move it over the menu instead.
        const QPoint besideItem = mode->mapToGlobal(item.topRight());
        loaders->popup(besideItem);
        loaders->move(besideItem);
        QApplication::processEvents();
        const QRect modeArea = mode->geometry();
        const QRect loaderArea = loaders->geometry();
        const QRect both = modeArea.united(loaderArea);
        QPixmap picture(both.size() * mode->devicePixelRatioF());
        picture.setDevicePixelRatio(mode->devicePixelRatioF());
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            painter.drawPixmap(modeArea.topLeft() - both.topLeft(), mode->grab());
            painter.drawPixmap(loaderArea.topLeft() - both.topLeft(), loaders->grab());
        }
        Note(name, picture.size(), ShownTexts(*mode) + ShownTexts(*loaders));
        const bool saved = picture.save(target_.filePath(name));
        loaders->hide();
        mode->hide();
        return saved;
    }

    // The main window with the program loaded, its link test and fuse read done and a
    // write half way; then its mode menu; suffix names the language.
    bool MainWindow(PortFixture& fixture, const QString& programFile, const QString& suffix)
    {
        bool ok = true;
        CTavlikDlg window(fixture.Port.get());
        window.SetBoxRunner([&](QMessageBox& box) {
            if (suffix.isEmpty() && box.text().startsWith(QStringLiteral("Boot:")))
                ok = Save(box, QStringLiteral("message-box.png")) && ok;
            return IDOK;
        });
        window.SetFileDialogRunner([&](QFileDialog& dialog) {
            dialog.selectFile(programFile);
            return true;
        });
        window.RunCommand(IDC_LOAD_PROGRAM);
        window.RunCommand(IDC_LINK_TEST);
        window.RunCommand(IDC_READ_FUSES);
        // Half way through writing the program.
        window.SetProgress(124);
        window.SetItemText(IDC_PERCENT, " 50.00%");
        ok = Save(window, QStringLiteral("main-window%1.png").arg(suffix)) && ok;
        ok = ModeMenu(window, QStringLiteral("mode-menu%1.png").arg(suffix)) && ok;
        if (suffix.isEmpty()) {
            BoxRecorder boxes;
            CSetComDlg settings(fixture.Port.get(), &window, boxes.Runner());
            ok = Save(settings, QStringLiteral("settings-dialog.png")) && ok;
        }
        return ok;
    }

    QDir target_;
    QStringList list_;
};

} // namespace tavlik::test
