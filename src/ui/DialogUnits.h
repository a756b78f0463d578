#pragma once
// Dialog templates give positions in dialog units: a quarter of the font's average
// character width across, an eighth of its height down. These convert them with
// base units from the dialog's font (the average width of A-Z a-z, the font's
// height), so controls keep their proportions to the captions.

#include <QFont>
#include <QRect>

namespace tavlik {

struct BaseUnits {
    int Width = 0;
    int Height = 0;
};

// widthOf52Letters: the advance of "A".."Z" "a".."z" written as one string.
BaseUnits BaseUnitsFromMetrics(int widthOf52Letters, int fontHeight);
BaseUnits BaseUnitsOfFont(const QFont& font);

// The font of every window of the tool.
QFont DialogFont();

class DialogUnits {
public:
    explicit DialogUnits(BaseUnits base) : base_(base) {}
    explicit DialogUnits(const QFont& font) : base_(BaseUnitsOfFont(font)) {}

    int X(int dialogX) const;
    int Y(int dialogY) const;
    // Each edge is converted on its own, as the platform maps a rectangle.
    QRect Rect(int x, int y, int width, int height) const;
    QSize Size(int width, int height) const;
    BaseUnits Base() const { return base_; }

private:
    BaseUnits base_;
};

} // namespace tavlik
