// The window in English: every text the sources mark has its translation in the
// catalogue, every Russian text the jobs write is one the window translates, no Russian
// is left in any window, menu, tooltip, box, dialog or log line once English is chosen,
// and every English caption fits its control.

#include "UiTestSupport.h"
#include "ui/ControlIds.h"
#include "ui/CAboutDlg.h"
#include "ui/CSetComDlg.h"
#include "ui/CTavlikDlg.h"
#include "ui/JobTexts.h"
#include "ui/WindowLanguage.h"

#include <QAction>
#include <QDirIterator>
#include <QFileDialog>
#include <QFile>
#include <QInputDialog>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

using namespace tavlik;

namespace {

// Shown in their own language in either window: the language entries.
const QStringList kOwnLanguageTexts = {QString::fromUtf8("Язык / Language"), QString::fromUtf8("Русский")};

// One Cyrillic letter anywhere is enough, so mixed text such as "Ошибка 12" counts as Russian, and
// so does a Latin-looking word with a single Cyrillic letter in it.
bool HasCyrillic(const QString& text)
{
    // The whole block U+0400 to U+04FF is needed: ё (U+0451) and Ё (U+0401) lie outside the run
    // from А to я. Being static, the pattern is compiled once for all calls.
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    return cyrillic.match(text).hasMatch();
}

// Every text a window and its menus show: captions, titles, list entries, tooltips.
QStringList ShownTexts(QWidget& window)
{
    QStringList texts{window.windowTitle()};
    // The search asks for QObject rather than QWidget because a QAction is not a widget and menu
    // entries would be missed. It goes through all levels but leaves out the window itself, hence
    // the prepend.
    QList<QObject*> objects = window.findChildren<QObject*>();
    objects.prepend(&window);
    for (QObject* object : objects) {
        if (auto* action = qobject_cast<QAction*>(object)) {
            if (!action->isSeparator())
                texts << action->text();
        } else if (auto* list = qobject_cast<QListWidget*>(object)) {
            for (int row = 0; row < list->count(); ++row)
                texts << list->item(row)->text() << list->item(row)->toolTip();
        } else if (auto* widget = qobject_cast<QWidget*>(object)) {
            texts << test::TextOf(widget) << widget->toolTip();
        }
    }
    // Objects without a caption or tooltip have added empty strings; they are dropped so that the
    // list holds only what can be read.
    texts.removeAll(QString());
    return texts;
}

// An own-language text is excused only when it matches as a whole; the same words inside a longer
// caption are still reported.
QStringList RussianAmong(const QStringList& texts)
{
    QStringList russian;
    for (const QString& text : texts)
        if (HasCyrillic(text) && !kOwnLanguageTexts.contains(text))
            russian << text;
    return russian;
}

// The messages of a catalogue that have no finished translation, or that the sources
// no longer hold, as "context: source (why)".
QStringList CatalogueProblems(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened is returned as a problem, since an empty list means that the
    // catalogue is complete.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + path};
    QStringList problems;
    QXmlStreamReader xml(&file);
    // Both strings outlive the loop's turns: a context's name comes before its messages and holds
    // for them all, and each source comes before its translation. The problem is put together when
    // the translation is reached.
    QString context;
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            const QString translation = xml.readElementText();
            // The type is looked at before the text, so a vanished message is reported as such
            // even though it still has a translation. A finished message has no type. An
            // unfinished one is a problem even when some text is filled in.
            if (type == QLatin1String("vanished") || type == QLatin1String("obsolete"))
                problems << context + QStringLiteral(": ") + source + QStringLiteral(" (no longer in the sources)");
            else if (type == QLatin1String("unfinished") || translation.isEmpty())
                problems << context + QStringLiteral(": ") + source + QStringLiteral(" (no English translation)");
        }
    }
    // A parse error also ends the loop above. Without this check, a catalogue cut off in the
    // middle would pass with only its first part read.
    if (xml.hasError())
        problems << path + QStringLiteral(": ") + xml.errorString();
    return problems;
}

// The string literals of one line of C++ (\n and \r read as the compiler does), its
// comment and character literals left out.
QStringList LiteralsOfLine(const QString& line)
{
    QStringList literals;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'/' && i + 1 < line.size() && line[i + 1] == u'/')
            break;
        if (c != u'"' && c != u'\'')
            continue;
        QString literal;
        // The literal ends at the same kind of quote that opened it, so the character literal '"'
        // does not start a string. The loop leaves i on the closing quote, and the outer ++i steps
        // past it.
        for (++i; i < line.size() && line[i] != c; ++i) {
            if (line[i] != u'\\' || i + 1 == line.size()) {
                literal += line[i];
                continue;
            }
            // As the compiler reads it, so that it compares with the table's text.
            const QChar escaped = line[++i];
            literal += escaped == u'n' ? QChar(u'\n') : escaped == u'r' ? QChar(u'\r') : escaped;
        }
        // Character literals are read only to get past them. Literals that stand side by side are
        // not joined: each is an entry of its own.
        if (c == u'"')
            literals << literal;
    }
    return literals;
}

// The string literals with Russian in them, in the sources under root outside the
// window's folders (src/ui, src/app, which the catalogue covers), that are not pieces
// the window translates, as "file: literal".
QStringList UnlistedJobTexts(const QString& root)
{
    QStringList pieces;
    for (const char* piece : JobTextPieces())
        pieces << QString::fromUtf8(piece);
    QStringList unlisted;
    QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // Taken relative to root, the prefixes below match only the ui and app folders directly
        // under it, not a folder of that name deeper down.
        const QString relative = QDir(root).relativeFilePath(path);
        if (relative.startsWith(QLatin1String("ui/")) || relative.startsWith(QLatin1String("app/")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("cannot read ") + path};
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            // The whole literal has to equal a piece. One that merely contains a listed piece, or
            // differs from it by a space, is reported.
            for (const QString& found : LiteralsOfLine(line))
                if (HasCyrillic(found) && !pieces.contains(found))
                    unlisted << relative + QStringLiteral(": ") + found;
        }
    }
    return unlisted;
}

} // namespace

// The tests share one application-wide language. Those that need English call UseEnglish before
// they build their windows, and cleanup, which Qt Test runs after each test and each data row,
// sets Russian again for the next.
class EnglishTextsTest : public QObject {
    Q_OBJECT

    void UseEnglish()
    {
        // The locale is Russian here as well as in cleanup, so the two calls differ only in the
        // language asked for. A failed QVERIFY leaves only this helper: the test is marked failed,
        // but its body runs on.
        QVERIFY(UseWindowLanguage(*qApp, WindowLanguage::English, QLocale(QLocale::Russian, QLocale::Russia)));
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("tavlik")); }
    void cleanup() { UseWindowLanguage(*qApp, WindowLanguage::Russian, QLocale(QLocale::Russian, QLocale::Russia)); }

    void everyTextOfTheSourcesHasAnEnglishTranslation()
    {
        // What the catalogue would hold for today's sources: the texts the repository's
        // catalogue lacks come in unfinished, those it holds in vain come in vanished.
        QTemporaryDir directory;
        const QString updated = directory.filePath(QStringLiteral("tavlik_en.ts"));
        // lupdate rewrites the file it is given, so it works on a copy and the repository's
        // catalogue stays as it is.
        QVERIFY(QFile::copy(QStringLiteral(TAVLIK_CATALOGUE), updated));
        QProcess lupdate;
        lupdate.start(QStringLiteral(TAVLIK_LUPDATE),
                      {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                       QStringLiteral("-source-language"), QStringLiteral("ru"), QStringLiteral("-target-language"),
                       QStringLiteral("en"), QStringLiteral(TAVLIK_SOURCE_DIR "/src/ui"),
                       QStringLiteral(TAVLIK_SOURCE_DIR "/src/app"), QStringLiteral("-ts"), updated});
        // This is also false when lupdate could not be started, so the exit code below is read
        // only after a real run.
        QVERIFY2(lupdate.waitForFinished(60'000), "lupdate did not end");
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());
        const QStringList problems = CatalogueProblems(updated);
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("\n") + problems.join(u'\n') +
                                                QStringLiteral("\n(build the target tavlik_update_translations, "
                                                               "then translate these in the catalogue)")));
    }

    void aMissingTranslationIsListed()
    {
        // The check above finds a gap: a catalogue with one text left unfinished.
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("gap.ts"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\" language=\"en\">\n"
                   "<context><name>CTavlikDlg</name>\n"
                   "<message><source>Выход</source><translation>Exit</translation></message>\n"
                   "<message><source>Режим</source><translation type=\"unfinished\"></translation></message>\n"
                   "<message><source>Старое</source><translation type=\"vanished\">Old</translation></message>\n"
                   "</context>\n</TS>\n");
        // Closing writes out what is still buffered; CatalogueProblems opens the same path anew
        // and must find the whole text.
        file.close();
        // The first message, Выход, is finished and so must not appear. The other two come in file
        // order, each with its own reason.
        QCOMPARE(CatalogueProblems(path),
                 QStringList({QString::fromUtf8("CTavlikDlg: Режим (no English translation)"),
                              QString::fromUtf8("CTavlikDlg: Старое (no longer in the sources)")}));
    }

    void everyRussianTextOfTheJobsIsOneTheWindowTranslates()
    {
        const QStringList unlisted = UnlistedJobTexts(QStringLiteral(TAVLIK_SOURCE_DIR "/src"));
        QVERIFY2(unlisted.isEmpty(), qPrintable(QStringLiteral("\n") + unlisted.join(u'\n') +
                                                QStringLiteral("\n(list these in src/ui/JobTexts.cpp, then "
                                                               "translate them in the catalogue)")));
    }

    void aJobTextLeftOutIsListed()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("jobs")));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("ui")));
        // The QFile closes when the lambda returns, so each source is complete on disk before the
        // scan. The folders must exist by then, as opening a file does not create them.
        const auto write = [&](const QString& name, const char* text) {
            QFile file(root.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        // Of these literals, those in comments are skipped, "Прочистка " is a listed piece, and
        // the escaped quotes and the '"' must not throw the reader off before "ещё". The last one
        // starts like the listed piece but is a different text, so it is reported with a real line
        // break.
        write(QStringLiteral("jobs/New.cpp"),
              "// Комментарий \"Режим\"\nAsk(\"Стереть всё?\"); // and \"Режим\"\nLog(\"Прочистка \" + n);\n"
              "Log(\"done \\\"x\\\" \" + \"ещё\"); if (c == '\"') Log(\"\\\\\");\nLog(\"Прочистка\\nновая\");\n");
        // This text is Russian and in no list, but lies under ui/, so it must be missing from the
        // result.
        write(QStringLiteral("ui/Window.cpp"), "Caption(\"Окно\");\n");
        QCOMPARE(UnlistedJobTexts(root.path()), QStringList({QString::fromUtf8("jobs/New.cpp: Стереть всё?"),
                                                             QString::fromUtf8("jobs/New.cpp: ещё"),
                                                             QString::fromUtf8("jobs/New.cpp: Прочистка\nновая")}));
    }

    void theJobTextsInEnglish_data()
    {
        // The column names are those QFETCH asks for in the test below; the two must be changed
        // together.
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("shown");
        QTest::newRow("question") << QString::fromUtf8("Вы точно хотите записать биты блокировок?")
                                  << "Do you really want to write the lock bits?";
        QTest::newRow("a count after it") << QString::fromUtf8("Ошибка. Число расхождений=12\r\n")
                                          << "Error. Mismatches=12\r\n";
        // Here pieces stand on both sides of a number and the sentence occurs twice, so
        // translating only the first match, or only whole texts, would fail.
        QTest::newRow("around a count, twice") << QString::fromUtf8("Прочистка 3 байт. ErrorExchange\n5a:Прочистка 1 байт.")
                                               << "Flushed 3 bytes. ErrorExchange\n5a:Flushed 1 bytes.";
        QTest::newRow("a filter") << QString::fromUtf8("hex файлы (*.hex)|*.hex|Все файлы (*.*)|*.*||")
                                  << "hex files (*.hex)|*.hex|All files (*.*)|*.*||";
        QTest::newRow("English already") << "WriteProgramOK\r\n" << "WriteProgramOK\r\n";
    }
    void theJobTextsInEnglish()
    {
        QFETCH(QString, written);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(TranslatedJobText(written.toStdString())), written); // Russian: as written
        // The same text is translated before and after the switch, which shows that the language
        // is looked up at each call.
        UseEnglish();
        QCOMPARE(QString::fromStdString(TranslatedJobText(written.toStdString())), shown);
    }

    void theWindowsJobsSpeakEnglish()
    {
        UseEnglish();
        test::PortFixture fixture;
        CTavlikDlg window(fixture.Port.get());
        test::BoxRecorder boxes;
        window.SetBoxRunner(boxes.Runner());
        QStringList texts;
        // The runner reads the title and filters of each file dialog and returns false without
        // choosing a file.
        window.SetFileDialogRunner([&](QFileDialog& dialog) {
            texts << dialog.windowTitle() << dialog.nameFilters();
            return false;
        });
        for (int id : {IDC_LOAD_PROGRAM, IDC_LOAD_EEPROM, IDC_WRITE_LOCK, IDC_VERIFY_EEPROM, IDC_READ_EEPROM,
                       IDC_READ_PROGRAM, IDC_READ_FUSES}) {
            window.EnableItem(id, true);
            QVERIFY(window.RunCommand(id));
        }
        texts << boxes.Texts() << QString::fromStdString(window.LogText());
        // These checks prove that the dialogs, boxes and log were really collected; the search for
        // Russian would also pass on an empty list.
        QVERIFY(texts.contains(QStringLiteral("Open a program file")));
        QVERIFY(texts.contains(QStringLiteral("hex files (*.hex) (*.hex)")));
        QVERIFY(texts.contains(QStringLiteral("Do you really want to write the lock bits?")));
        QVERIFY2(window.LogText().find("Error. Mismatches=1\r\n") != std::string::npos, window.LogText().c_str());
        const QStringList russian = RussianAmong(texts);
        QVERIFY2(russian.isEmpty(), qPrintable(russian.join(QStringLiteral(" | "))));
    }

    void theMainWindowAndItsMenusHoldNoRussian()
    {
        UseEnglish();
        test::PortFixture fixture;
        CTavlikDlg window(fixture.Port.get());
        const QStringList texts = ShownTexts(window);
        QVERIFY(texts.contains(QStringLiteral("Write program")));
        QVERIFY(texts.contains(QStringLiteral("Mode")));
        const QStringList russian = RussianAmong(texts);
        QVERIFY2(russian.isEmpty(), qPrintable(russian.join(QStringLiteral(" | "))));
    }

    void theDialogsHoldNoRussian()
    {
        UseEnglish();
        test::PortFixture none;
        CSetComDlg noPorts(none.Port.get());
        QCOMPARE(noPorts.PortList->item(0)->text(), QStringLiteral("No COM ports"));
        // Chosen, it still names the port as the list always has.
        QCOMPARE(CSetComDlg::EntryPortName(*noPorts.PortList->item(0)), std::string("Нет СОМ портов"));

        test::PortFixture adapters({"/dev/ttyUSB0"},
                                   "[RS-232]\nComPortNumber=0\nPortName=rfc2217://fixture:4000\n");
        // The expected text further down is made from these details: the IDs 0403 and 6001 appear
        // in brackets, then the description, then the serial number.
        adapters.Ports.Details = {{"/dev/ttyUSB0", "", "0403", "6001", "A600AB", "FT232R USB UART"}};
        CSetComDlg listed(adapters.Port.get());
        CAboutDlg about;
        QStringList texts = ShownTexts(noPorts) + ShownTexts(listed) + ShownTexts(about);
        QVERIFY(texts.contains(QStringLiteral("Port settings")));
        QVERIFY(texts.contains(
            QStringLiteral("/dev/ttyUSB0\nFTDI FT232R serial adapter (0403:6001)\nFT232R USB UART\nSerial number: A600AB")));

        // The remote port's question, a name it refuses and the one it takes.
        test::PortFixture fixture;
        CTavlikDlg window(fixture.Port.get());
        test::BoxRecorder boxes;
        window.SetBoxRunner(boxes.Runner());
        // The first name has no port number and is refused, the second is complete. takeFirst
        // needs an entry each time, so the question may be asked only twice.
        QStringList names = {QStringLiteral("rfc2217://fixture"), QStringLiteral("rfc2217://fixture:4000")};
        window.SetInputDialogRunner([&](QInputDialog& dialog) {
            texts << dialog.windowTitle() << dialog.labelText();
            dialog.setTextValue(names.takeFirst());
            return true;
        });
        QVERIFY(window.RunCommand(ID_MENU_REMOTE_PORT));
        // Two boxes are expected for the two names; a different count means that a name was not
        // handled as planned.
        QCOMPARE(boxes.Boxes.size(), std::size_t(2));
        texts << boxes.Texts();
        const QStringList russian = RussianAmong(texts);
        QVERIFY2(russian.isEmpty(), qPrintable(russian.join(QStringLiteral(" | "))));
    }

    void everyEnglishCaptionFitsItsControl()
    {
        UseEnglish();
        test::PortFixture fixture;
        CTavlikDlg window(fixture.Port.get());
        CSetComDlg settings(fixture.Port.get());
        CAboutDlg about;
        for (QWidget* dialog : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&settings),
                                static_cast<QWidget*>(&about)}) {
            for (QWidget* control : dialog->findChildren<QWidget*>()) {
                // Only buttons, labels and group boxes have a fixed caption to measure; other
                // widgets, such as lists, are passed over.
                const bool captioned = qobject_cast<QAbstractButton*>(control) != nullptr ||
                                       qobject_cast<QLabel*>(control) != nullptr ||
                                       qobject_cast<QGroupBox*>(control) != nullptr;
                // The status bar lays its fields out itself, and only once the window shows.
                if (!captioned || test::TextOf(control).isEmpty() || control->parentWidget()->inherits("QMenu") ||
                    control->parentWidget()->inherits("QStatusBar"))
                    continue;
                const QSize needs = test::CaptionNeeds(control);
                // Both directions must fit: a caption that needs 60x16 in a control of 56x20 fails
                // on its width alone, and the message gives both sizes.
                QVERIFY2(needs.width() <= control->width() && needs.height() <= control->height(),
                         qPrintable(QStringLiteral("%1 needs %2x%3, has %4x%5")
                                        .arg(test::TextOf(control))
                                        .arg(needs.width())
                                        .arg(needs.height())
                                        .arg(control->width())
                                        .arg(control->height())));
            }
        }
    }
};

// This supplies main() with the application object that qApp refers to. The .moc file is included
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(EnglishTextsTest)
#include "EnglishTextsTest.moc"
