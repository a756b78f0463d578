// Choosing the window's language: the menu entry turns the open window and writes the
// profile, Qt's own texts follow, the next start takes the profile's language, and
// tavlik --lang goes before it for one run.

#include "UiTestSupport.h"
#include "app/CTavlikApp.h"
#include "app/WindowCommandLine.h"
#include "profile/Profile.h"
#include "ui/ControlIds.h"
#include "ui/CTavlikDlg.h"
#include "ui/WindowLanguage.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QtTest>

using namespace tavlik;

// Makes the optional known to Qt's meta-type system, so that the test tables can carry it as a
// column and QFETCH can take it out again. An empty optional stands for a command line without
// --lang.
Q_DECLARE_METATYPE(std::optional<WindowLanguage>)

namespace {

const QLocale kRussianSystem(QLocale::Russian, QLocale::Russia);

// Builds a new box at each call: its button text is whatever Qt's translations give at that
// moment, so a call after a language change shows whether they changed too. The box is never
// shown.
QString YesButtonText()
{
    std::unique_ptr<QMessageBox> box = MakeMessageBox(nullptr, "text", MB_YESNO);
    // The text keeps its shortcut mark, so the tests expect "&Yes" and not "Yes". MB_YESNO is what
    // puts a Yes button there to be found.
    return box->button(QMessageBox::Yes)->text();
}

// A file that cannot be opened reads as an empty string, so a check for a key in it fails at the
// comparison.
QString ProfileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The language belongs to the application object and outlives any one window, so every test starts
// from Russian. The menu is tested on an open window, the start with a profile written to disk,
// and the command line by its parser alone.
class LanguageSwitchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("tavlik"));
        // The window picks Qt's texts for the system's language: a Russian system here.
        QLocale::setDefault(kRussianSystem);
    }
    void init() { UseWindowLanguage(*qApp, WindowLanguage::Russian); }
    // Runs after a failed test as well, so a test that stopped while in English does not pass that
    // language on.
    void cleanup() { UseWindowLanguage(*qApp, WindowLanguage::Russian); }

    // Goes from Russian to English and back on one window. The button's pointer is fetched once
    // and asked after each turn, so the change has to give new text to the widget that is there,
    // not put another in its place.
    void theMenuTurnsTheOpenWindowAndKeepsTheChoice()
    {
        test::PortFixture fixture;
        CTavlikDlg window(fixture.Port.get());
        const QString profile = fixture.Directory.filePath(QStringLiteral("tavlik.INI"));
        QAbstractButton* write = qobject_cast<QAbstractButton*>(window.Control(IDC_WRITE_PROGRAM));
        QCOMPARE(write->text(), QString::fromUtf8("Записать программу"));
        QVERIFY(window.MenuCommand(ID_MENU_RUSSIAN)->isChecked());
        QCOMPARE(YesButtonText(), QString::fromUtf8("&Да"));

        window.MenuCommand(ID_MENU_ENGLISH)->trigger();
        QCoreApplication::processEvents(); // the change reaches the windows as an event
        QCOMPARE(CurrentWindowLanguage(*qApp), WindowLanguage::English);
        QCOMPARE(write->text(), QStringLiteral("Write program"));
        QCOMPARE(window.MenuCommand(ID_MENU_MODE)->text(), QStringLiteral("Mode"));
        QCOMPARE(window.MenuCommand(ID_MENU_FAST_LINK)->text(), QStringLiteral("Fast link"));
        // The language entry reads the same in both, and the percent label is no caption.
        QCOMPARE(window.MenuCommand(ID_MENU_LANGUAGE)->text(), QString::fromUtf8("Язык / Language"));
        QCOMPARE(qobject_cast<QLabel*>(window.Control(IDC_PERCENT))->text(), QStringLiteral("0.0"));
        QCOMPARE(YesButtonText(), QStringLiteral("&Yes")); // Qt's own texts follow
        QVERIFY(window.MenuCommand(ID_MENU_ENGLISH)->isChecked());
        // Read while the window is still open: the choice has to be on the disk as soon as the
        // entry is triggered, not when the window closes. A failure prints the whole profile.
        QVERIFY2(ProfileText(profile).contains(QStringLiteral("Language=en")), qPrintable(ProfileText(profile)));

        window.MenuCommand(ID_MENU_RUSSIAN)->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(write->text(), QString::fromUtf8("Записать программу"));
        QCOMPARE(window.MenuCommand(ID_MENU_MODE)->text(), QString::fromUtf8("Режим"));
        QCOMPARE(YesButtonText(), QString::fromUtf8("&Да"));
        QVERIFY(ProfileText(profile).contains(QStringLiteral("Language=ru")));
    }

    // Each row gives the line added to the profile, the choice from the command line and the Exit
    // button's caption that shows which language won.
    void theLanguageIsTakenUpAtStart_data()
    {
        QTest::addColumn<QString>("profileKey");
        QTest::addColumn<std::optional<WindowLanguage>>("commandLine");
        QTest::addColumn<QString>("exitCaption");
        QTest::newRow("no key: Russian") << "" << std::optional<WindowLanguage>() << QString::fromUtf8("Выход");
        QTest::newRow("profile en") << "Language=en\n" << std::optional<WindowLanguage>() << "Exit";
        QTest::newRow("unknown code: Russian") << "Language=de\n" << std::optional<WindowLanguage>()
                                               << QString::fromUtf8("Выход");
        QTest::newRow("--lang en over the profile") << "Language=ru\n"
                                                    << std::optional<WindowLanguage>(WindowLanguage::English) << "Exit";
        QTest::newRow("--lang ru over the profile") << "Language=en\n"
                                                    << std::optional<WindowLanguage>(WindowLanguage::Russian)
                                                    << QString::fromUtf8("Выход");
    }
    // Follows the order of a real start: the profile on disk, the port, the language, then the
    // window. No events are processed before the caption is read, so the window has to be built in
    // the right language.
    void theLanguageIsTakenUpAtStart()
    {
        QFETCH(QString, profileKey);
        QFETCH(std::optional<WindowLanguage>, commandLine);
        QFETCH(QString, exitCaption);
        QTemporaryDir home;
        // The profile's folder: XDG_CONFIG_HOME on Linux, %APPDATA%\Tavlik on Windows.
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        qputenv("APPDATA", QDir::toNativeSeparators(home.path()).toLocal8Bit());
        const QString profilePath = QString::fromStdString(DefaultProfilePath("tavlik"));
        // Opening a file for writing does not create its folder, and the temporary directory
        // starts empty.
        QVERIFY(QFileInfo(profilePath).dir().mkpath(QStringLiteral(".")));
        QFile profile(profilePath);
        QVERIFY(profile.open(QIODevice::WriteOnly));
        // The row's key goes last and so falls into the [RS-232] section. An empty key leaves the
        // section without a language.
        profile.write("[RS-232]\nComPortNumber=0\nPortName=virtual\n" + profileKey.toUtf8());
        profile.close();

        CTavlikApp app(QStringLiteral("tavlik"), commandLine);
        app.CreatePort();
        app.ChooseLanguage();
        CTavlikDlg window(app.Port.get());
        QCOMPARE(qobject_cast<QAbstractButton*>(window.Control(IDC_EXIT))->text(), exitCaption);
        app.DeletePort();
        // --lang is for one run: the profile keeps its own choice.
        QFile saved(profilePath);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Compares two yes-or-no answers. With --lang ru over "Language=en" both are true, since
        // the profile keeps en; with --lang en over "Language=ru" both are false, since en was not
        // written.
        QCOMPARE(saved.readAll().contains("Language=en"), profileKey.contains(QStringLiteral("Language=en")));
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("APPDATA");
    }

    // The language is empty both when the option is absent and when it is wrong; the error column
    // tells the two cases apart.
    void theCommandLineNamesTheLanguage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::optional<WindowLanguage>>("language");
        QTest::addColumn<QString>("error");
        QTest::newRow("none") << QStringList() << std::optional<WindowLanguage>() << "";
        QTest::newRow("--lang en") << QStringList({"--lang", "en"})
                                   << std::optional<WindowLanguage>(WindowLanguage::English) << "";
        QTest::newRow("--lang=ru") << QStringList({"--lang=ru"}) << std::optional<WindowLanguage>(WindowLanguage::Russian)
                                   << "";
        // Options meant for Qt have to be passed over without an error, and --lang still found
        // behind them.
        QTest::newRow("among Qt's options") << QStringList({"-platform", "offscreen", "--lang", "en"})
                                            << std::optional<WindowLanguage>(WindowLanguage::English) << "";
        QTest::newRow("unknown language") << QStringList({"--lang", "de"}) << std::optional<WindowLanguage>()
                                          << "tavlik: --lang de: the languages are ru and en\n";
        QTest::newRow("missing language") << QStringList({"--lang"}) << std::optional<WindowLanguage>()
                                          << "tavlik: --lang wants a language: ru or en\n";
    }
    void theCommandLineNamesTheLanguage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<WindowLanguage>, language);
        QFETCH(QString, error);
        // The program's name takes the first place, as in the argv that main receives.
        std::vector<std::string> texts{"tavlik"};
        for (const QString& argument : arguments)
            texts.push_back(argument.toStdString());
        // These pointers lead into the strings of texts, so that vector has to be complete first:
        // a later push_back could move the strings and leave the pointers dangling.
        std::vector<char*> argv;
        for (std::string& text : texts)
            argv.push_back(text.data());
        const WindowCommandLine parsed = ParseWindowCommandLine(int(argv.size()), argv.data());
        QCOMPARE(parsed.Language, language);
        // No error becomes an empty string, which is what the rows without an error hold.
        QCOMPARE(QString::fromStdString(parsed.Error.value_or(std::string())), error);
        QVERIFY(!parsed.Answer);
    }

    void helpNamesTheLanguageOption()
    {
        // Arrays and not literals, because argv holds pointers to writable characters.
        char program[] = "tavlik";
        char help[] = "--help";
        char* argv[] = {program, help};
        const WindowCommandLine parsed = ParseWindowCommandLine(2, argv);
        // The answer is tested before it is looked into, since an empty optional must not be
        // dereferenced.
        QVERIFY(parsed.Answer && parsed.Answer->find("--lang LANG") != std::string::npos);
    }
};

// Supplies main with the application object that qApp names. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(LanguageSwitchTest)
#include "LanguageSwitchTest.moc"
