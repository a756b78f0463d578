#pragma once
// The settings dialog's number boxes come from a template drawn for a narrower font:
// with this font's digits its baud rate box would cut its own upper bound. A box is
// widened until it shows every value of its digit count whole.

#include <QString>

class QLineEdit;

namespace tavlik {

// The width at which box shows text whole, without scrolling: the text, the box's
// inner margins and its frame.
int LineEditWidthFor(const QLineEdit& box, const QString& text);

// Widens box to the right, when it must, to show any number of up to digits digits.
// A label that starts to the right of it on the same row moves along, keeping its
// distance from the box.
void FitNumberBox(QLineEdit& box, int digits);

} // namespace tavlik
