// The pure conversions behind the windows: dialog units, the log panel's text, the
// settings dialog's number reading and the file dialog's filter.

#include "ui/DialogNumbers.h"
#include "ui/DialogUnits.h"
#include "ui/FileDialogs.h"
#include "ui/LogPanelText.h"

#include <QDir>
#include <QtTest>

using namespace tavlik;

// Lets the data tables hold optionals as columns, so that refused text (no value) stays distinct
// from the number 0.
Q_DECLARE_METATYPE(std::optional<std::uint32_t>)
Q_DECLARE_METATYPE(std::optional<std::int32_t>)

class DialogTextTest : public QObject {
    Q_OBJECT
private slots:
    // Expected widths follow (width / 26 + 1) / 2 in whole numbers: 312 gives 12, then 13 / 2 = 6;
    // 364 gives 14, then 15 / 2 = 7.
    void baseUnitsRoundTheAverageLetterWidth_data()
    {
        QTest::addColumn<int>("widthOf52Letters");
        QTest::addColumn<int>("expectedWidth");
        QTest::newRow("six per letter") << 312 << 6;
        QTest::newRow("just under seven") << 337 << 6; // 337/26 = 12 -> (12+1)/2 = 6
        QTest::newRow("seven per letter") << 364 << 7;
        QTest::newRow("rounds half up") << 338 << 7; // 338/26 = 13 -> 7
    }
    void baseUnitsRoundTheAverageLetterWidth()
    {
        QFETCH(int, widthOf52Letters);
        QFETCH(int, expectedWidth);
        BaseUnits base = BaseUnitsFromMetrics(widthOf52Letters, 13);
        QCOMPARE(base.Width, expectedWidth);
        QCOMPARE(base.Height, 13);
    }

    void dialogUnitsMapEachEdge()
    {
        DialogUnits units(BaseUnits{6, 13});
        // 350*6/4 = 525; (350+55)*6/4 = 607.5 -> 608; 200*13/8 = 325; 214*13/8 = 347.75 -> 348.
        QCOMPARE(units.Rect(350, 200, 55, 14), QRect(525, 325, 83, 23));
        // 221*13/8 = 359.125 rounds down to 359, while 412*6/4 = 618 is exact.
        QCOMPARE(units.Rect(0, 0, 412, 221), QRect(0, 0, 618, 359));
        // 257*6/4 = 385.5 -> 386; 151*13/8 = 245.375 -> 245.
        QCOMPARE(units.Size(257, 151), QSize(386, 245));
        DialogUnits wide(BaseUnits{7, 14});
        // The edges are 8.75 -> 9, 1.75 -> 2, 155.75 -> 156 and 15.75 -> 16; width and height are
        // their differences, 147 and 14.
        QCOMPARE(wide.Rect(5, 1, 84, 8), QRect(9, 2, 147, 14));
    }

    // A CR LF pair becomes a line break in the panel. A lone LF shows as U+21B5 and a lone CR as
    // U+21A9, so the panel text keeps enough to rebuild the log exactly.
    void panelBreaksLinesOnlyAtCrLf_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("panel");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("two lines") << "a\r\nb\r\n" << "a\nb\n";
        QTest::newRow("loader text") << "Data file read success\nNumBytes=12\r\n"
                                     << QStringLiteral("Data file read success\u21B5NumBytes=12\n");
        QTest::newRow("lone carriage return") << "x\ry" << QStringLiteral("x\u21A9y");
        // The first CR has no LF right after it and gets the sign; the second one pairs with the
        // LF.
        QTest::newRow("cr before crlf") << "x\r\r\n" << QStringLiteral("x\u21A9\n");
        QTest::newRow("cyrillic") << "Вы точно?\r\n" << "Вы точно?\n";
    }
    // Each row is checked both ways, since a conversion that loses a character could still look
    // right in one direction.
    void panelBreaksLinesOnlyAtCrLf()
    {
        QFETCH(QString, log);
        QFETCH(QString, panel);
        const std::string logText = log.toStdString();
        QCOMPARE(PanelTextFromLog(logText), panel);
        QCOMPARE(LogFromPanelText(panel), logText);
    }

    void typedLineBreaksReadBackAsCrLf()
    {
        // U+2029 and U+2028 are Unicode's paragraph and line separators; both come back as CR LF.
        QCOMPARE(LogFromPanelText(QStringLiteral("a\u2029b\u2028c")), std::string("a\r\nb\r\nc"));
    }

    // Blanks and tabs around the number are accepted; anything else beside the digits, apart from
    // a leading plus, refuses the whole text. Too large a number is clamped instead of refused.
    void unsignedNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<std::uint32_t>>("expected");
        using U = std::optional<std::uint32_t>;
        QTest::newRow("plain") << "12" << U(12);
        QTest::newRow("zero") << "0" << U(0);
        QTest::newRow("zeros") << "000" << U(0);
        QTest::newRow("blanks and tabs around") << " \t7 \t" << U(7);
        QTest::newRow("plus sign") << "+5" << U(5);
        // Zero is accepted from bare zeros, as in the two rows above, but not behind a sign.
        QTest::newRow("plus zero is refused") << "+0" << U();
        QTest::newRow("empty") << "" << U();
        QTest::newRow("blanks only") << "   " << U();
        QTest::newRow("minus") << "-1" << U();
        QTest::newRow("minus after blanks") << "  -1" << U();
        QTest::newRow("letters after") << "3a" << U();
        // The leading 0 is a valid number by itself, but the x after it makes the text refused;
        // there is no hexadecimal reading.
        QTest::newRow("zero then letters") << "0x10" << U();
        QTest::newRow("letters") << "abc" << U();
        QTest::newRow("inner blank") << "1 2" << U();
        QTest::newRow("largest") << "4294967295" << U(4294967295u);
        QTest::newRow("saturates") << "99999999999" << U(4294967295u);
    }
    void unsignedNumbers()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<std::uint32_t>, expected);
        QCOMPARE(ReadUnsignedNumber(text.toStdString()), expected);
    }

    // Same rules as for unsigned numbers, with a minus sign allowed and clamping at both ends of
    // the 32-bit range.
    void signedNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<std::int32_t>>("expected");
        using S = std::optional<std::int32_t>;
        QTest::newRow("plain") << "9600" << S(9600);
        QTest::newRow("negative") << "-5" << S(-5);
        QTest::newRow("blanks") << "\t 115200  " << S(115200);
        QTest::newRow("zero") << "0" << S(0);
        QTest::newRow("minus zero is refused") << "-0" << S();
        QTest::newRow("empty") << "" << S();
        QTest::newRow("trailing text") << "2400bps" << S();
        QTest::newRow("saturates high") << "3000000000" << S(INT32_MAX);
        QTest::newRow("saturates low") << "-3000000000" << S(INT32_MIN);
        // The lowest value itself is in range, so this row is read exactly, while the row above is
        // clamped to the same result.
        QTest::newRow("lowest") << "-2147483648" << S(INT32_MIN);
    }
    void signedNumbers()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<std::int32_t>, expected);
        QCOMPARE(ReadSignedNumber(text.toStdString()), expected);
    }

    void filterBecomesQtNameFilters()
    {
        // The text alternates name and pattern, separated by bars. Each pair becomes "name
        // (patterns)", and *.* turns into *. The name keeps its own parentheses, which is why they
        // appear twice.
        QtNameFilters filters = ConvertFilter("hex файлы (*.hex)|*.hex|Все файлы (*.*)|*.*||");
        QCOMPARE(filters.Filters,
                 QStringList({QString::fromUtf8("hex файлы (*.hex) (*.hex)"), QString::fromUtf8("Все файлы (*.*) (*)")}));
        QCOMPARE(filters.Selected, filters.Filters.front());

        // Semicolons between patterns become blanks, and one closing bar is enough. Empty text
        // gives no filters at all.
        QtNameFilters several = ConvertFilter("Images|*.hex;*.eep|");
        QCOMPARE(several.Filters, QStringList({QStringLiteral("Images (*.hex *.eep)")}));
        QVERIFY(ConvertFilter("").Filters.isEmpty());
    }

    // As a Qt wildcard, *.* demands a dot in the name and would hide README; hence the * in the
    // converted filter.
    void allFilesPatternMatchesNamesWithoutDot()
    {
        QtNameFilters filters = ConvertFilter("Все файлы (*.*)|*.*||");
        const QString filter = filters.Filters.front();
        // The last parenthesis is taken because the name before it contains "(*.*)" as well; what
        // remains here is "*".
        const QString inside = filter.mid(filter.lastIndexOf(u'(') + 1).chopped(1);
        const QStringList globs = inside.split(u' ');
        QVERIFY(QDir::match(globs, QStringLiteral("README")));
        QVERIFY(QDir::match(globs, QStringLiteral("blink.hex")));
    }
};

// Supplies main with an application object. The moc include below is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(DialogTextTest)
#include "DialogTextTest.moc"
