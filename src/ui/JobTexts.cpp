#include "ui/JobTexts.h"

#include <QCoreApplication>

#include <algorithm>

namespace tavlik {

namespace {

constexpr const char* kContext = "JobTexts";

constexpr const char* kPieces[] = {
    QT_TRANSLATE_NOOP("JobTexts", "hex файлы (*.hex)|*.hex|Все файлы (*.*)|*.*||"),
    QT_TRANSLATE_NOOP("JobTexts", "Вы точно хотите записать биты блокировок?"),
    QT_TRANSLATE_NOOP("JobTexts", "Ошибка. Число расхождений="),
    QT_TRANSLATE_NOOP("JobTexts", "Запись программы в файл"),
    QT_TRANSLATE_NOOP("JobTexts", "Открыть файл программы"),
    QT_TRANSLATE_NOOP("JobTexts", "Запись ПЗУ в файл"),
    QT_TRANSLATE_NOOP("JobTexts", "Открыть файл ПЗУ"),
    QT_TRANSLATE_NOOP("JobTexts", "Прочистка "),
    QT_TRANSLATE_NOOP("JobTexts", " байт."),
};

bool AllAscii(const std::string& text)
{
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

std::span<const char* const> JobTextPieces() { return kPieces; }

std::string TranslatedJobText(const std::string& text)
{
    if (AllAscii(text))
        return text; // what most log lines are: nothing to look for
    std::string shown = text;
    for (const char* piece : kPieces) {
        const std::string source = piece;
        const std::string translation = QCoreApplication::translate(kContext, piece).toStdString();
        if (translation == source)
            continue;
        for (std::size_t at = shown.find(source); at != std::string::npos;
             at = shown.find(source, at + translation.size()))
            shown.replace(at, source.size(), translation);
    }
    return shown;
}

} // namespace tavlik
