/*
 * Translates an English problem message by recognising its wording. RemotePortProblemText tries
 * the table's patterns in turn, and the first that fits the whole message supplies the window's
 * text, into which the caught parts are put. The table therefore depends on the exact wording of
 * the layer that produces the messages.
 */
#include "ui/RemotePortProblems.h"

#include "ui/Captions.h"

#include <QRegularExpression>

namespace tavlik {
namespace {

// The lookup goes by context and source text together, so this must equal the context written in
// each QT_TRANSLATE_NOOP below; there it is repeated as a literal for the tool that collects the
// texts.
constexpr const char* kContext = "CTavlikDlg";

// Each problem as the port names layer words it, with its variable parts caught, and
// the window's text, in which %1, %2 stand for them.
struct KnownProblem {
    // A regular expression, so brackets and parentheses that belong to the message are escaped. It
    // has as many capture groups as Text has numbered markers.
    const char* Pattern;
    const char* Text;
};

// The x in the raw string delimiters is needed because many patterns contain a parenthesis
// followed by a quote, which would end a plain raw string.
constexpr KnownProblem kProblems[] = {
    {R"x(the host "(.*)" holds a character a host name cannot)x",
     QT_TRANSLATE_NOOP("CTavlikDlg", "в имени машины «%1» есть знак, которого в имени машины быть не может")},
    {R"x(the host "(.*)" is a word of the network library's address syntax, which it never takes for a host; give the machine's full name or its address)x",
     QT_TRANSLATE_NOOP("CTavlikDlg", "«%1» - слово из записи адресов сетевой библиотеки, она никогда не принимает его за "
                                     "имя машины; укажите полное имя машины или её адрес")},
    {R"x(the brackets hold an IPv6 address, not "(.*)")x",
     QT_TRANSLATE_NOOP("CTavlikDlg", "в квадратных скобках пишется адрес IPv6, а не «%1»")},
    {R"x("(.*)" after the % of (.*) is no interface name)x",
     QT_TRANSLATE_NOOP("CTavlikDlg", "«%1» после % в адресе %2 - не имя сетевого интерфейса")},
    {R"x(the link-local address (.*) needs the interface it is on, as \[(.*)%eth0\]:PORT)x",
     QT_TRANSLATE_NOOP("CTavlikDlg", "локальному адресу %1 нужен интерфейс, на котором он есть: [%2%eth0]:PORT")},
    {R"x(connect-timeout wants decimal seconds above 0 and at most 300, not "(.*)")x",
     QT_TRANSLATE_NOOP("CTavlikDlg", "connect-timeout - десятичное число секунд больше 0 и не больше 300, а не «%1»")},
    {R"x(unknown option "(.*)" \(known: connect-timeout=SECONDS\))x",
     QT_TRANSLATE_NOOP("CTavlikDlg", "неизвестный параметр «%1» (известен connect-timeout=SECONDS)")},
    {R"x(the name does not begin with rfc2217://)x",
     QT_TRANSLATE_NOOP("CTavlikDlg", "имя не начинается с rfc2217://")},
    {R"x(an IPv6 address is written \[ADDRESS\]:PORT)x",
     QT_TRANSLATE_NOOP("CTavlikDlg", "адрес IPv6 пишется так: [ADDRESS]:PORT")},
    {R"x(the port number is missing \(rfc2217://HOST:PORT\))x",
     QT_TRANSLATE_NOOP("CTavlikDlg", "нет номера порта (rfc2217://HOST:PORT)")},
    {R"x(the host is missing \(rfc2217://HOST:PORT\))x",
     QT_TRANSLATE_NOOP("CTavlikDlg", "нет имени машины (rfc2217://HOST:PORT)")},
    {R"x(the port "(.*)" is not a number from 1 to 65535)x",
     QT_TRANSLATE_NOOP("CTavlikDlg", "порт «%1» - не число от 1 до 65535")},
};

} // namespace

QString RemotePortProblemText(const std::string& problem)
{
    const QString given = QString::fromStdString(problem);
    for (const KnownProblem& known : kProblems) {
        // Anchoring makes the pattern cover the whole message; otherwise a fixed phrase would also
        // match inside a longer one and the rest would be lost.
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(QString::fromUtf8(known.Pattern)));
        const QRegularExpressionMatch match = pattern.match(given);
        if (!match.hasMatch())
            continue;
        QString text = Translated(kContext, known.Text);
        // Each arg() fills the lowest marker left, so the parts go in by ascending number. For the
        // port "70000" the one capture, 70000, replaces %1; a pattern without groups has a last
        // index of 0 and skips the loop.
        for (int part = 1; part <= match.lastCapturedIndex(); ++part)
            text = text.arg(match.captured(part));
        return text;
    }
    // A message reworded at its source without a matching change in the table ends up here and is
    // shown in English.
    return given;
}

} // namespace tavlik
