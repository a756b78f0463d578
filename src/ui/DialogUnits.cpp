/*
 * Scales dialog units to pixels with base units measured from a font. A DialogUnits keeps the
 * measurement it was built with, so a changed font needs a new object.
 */
#include "ui/DialogUnits.h"

#include <QFontMetrics>

namespace tavlik {

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDivRounded(int a, int b, int c)
{
    long long product = static_cast<long long>(a) * b;
    long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

} // namespace

BaseUnits BaseUnitsFromMetrics(int widthOf52Letters, int fontHeight)
{
    // Halves the width of a letter pair, rounding up: 338 / 26 = 13, and (13 + 1) / 2 = 7.
    return {(widthOf52Letters / 26 + 1) / 2, fontHeight};
}

BaseUnits BaseUnitsOfFont(const QFont& font)
{
    QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return BaseUnitsFromMetrics(width, metrics.height());
}

QFont DialogFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(8);
    return font;
}

int DialogUnits::X(int dialogX) const { return MulDivRounded(dialogX, base_.Width, 4); }

int DialogUnits::Y(int dialogY) const { return MulDivRounded(dialogY, base_.Height, 8); }

QRect DialogUnits::Rect(int x, int y, int width, int height) const
{
    // Controls that share an edge in the template therefore share it in pixels. With a base width
    // of 6, x 1 and width 1 give edges 2 and 3, so 1 pixel, while X(1) alone is 2.
    int left = X(x);
    int top = Y(y);
    return QRect(left, top, X(x + width) - left, Y(y + height) - top);
}

QSize DialogUnits::Size(int width, int height) const { return QSize(X(width), Y(height)); }

} // namespace tavlik
