// Qt's own texts follow the locale: a Russian one turns the standard buttons of the
// message boxes and the labels of the file dialog Russian, as the window's captions are.

#include "UiTestSupport.h"
#include "host/BoxFlags.h"
#include "ui/FileDialogs.h"
#include "ui/QtTranslations.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTranslator>
#include <QtTest>

using namespace tavlik;

namespace {

// Builds real widgets after a translation install and reads their captions back. A case installs
// for one locale first and makes its message box and file dialog afterwards, since the texts are
// looked up while these are built. The helpers answer an empty string when a button or label is
// missing, so the comparison with a caption fails instead of reading through a null pointer. The
// cases share one application object, so translators left on it would change the next case's
// texts.
QString ButtonText(unsigned flags, QMessageBox::StandardButton which)
{
    std::unique_ptr<QMessageBox> box = MakeMessageBox(nullptr, "text", flags);
    QAbstractButton* button = box->button(which);
    return button ? button->text() : QString();
}

QString LabelText(QFileDialog& dialog, const char* name)
{
    auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

FileDialogRequest OpenRequest()
{
    FileDialogRequest request;
    request.Title = "Open";
    request.Filter = "Hex Files (*.hex)|*.hex|All Files (*.*)|*.*||";
    return request;
}

} // namespace

class QtTranslationsTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this slot after each test function, a failed one included, so the Russian texts
    // do not reach the case that follows.
    void cleanup()
    {
        // Deleting a translator also takes it out of the application.
        qDeleteAll(qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly));
    }

    void englishStaysAsQtWritesIt()
    {
        // The install has to answer false for this locale; the captions compared below are Qt's
        // source texts.
        QVERIFY(!InstallQtTranslations(*qApp, QLocale(QLocale::English, QLocale::UnitedStates)));
        QCOMPARE(ButtonText(MB_YESNO, QMessageBox::Yes), QStringLiteral("&Yes"));
        QFileDialog dialog;
        ConfigureFileDialog(dialog, OpenRequest());
        QCOMPARE(LabelText(dialog, "lookInLabel"), QStringLiteral("Look in:"));
    }

    void russianTurnsButtonsAndFileDialogRussian()
    {
        QVERIFY(InstallQtTranslations(*qApp, QLocale(QLocale::Russian, QLocale::Russia)));
        QCOMPARE(ButtonText(MB_YESNO, QMessageBox::Yes), QStringLiteral("&Да"));
        QCOMPARE(ButtonText(MB_YESNO, QMessageBox::No), QStringLiteral("&Нет"));

        QFileDialog dialog;
        ConfigureFileDialog(dialog, OpenRequest());
        QCOMPARE(LabelText(dialog, "lookInLabel"), QStringLiteral("Перейти к:"));
        QCOMPARE(LabelText(dialog, "fileNameLabel"), QStringLiteral("&Имя файла:"));
        QCOMPARE(LabelText(dialog, "fileTypeLabel"), QStringLiteral("Типы файлов:"));
    }
};

QTEST_MAIN(QtTranslationsTest)
#include "QtTranslationsTest.moc"
