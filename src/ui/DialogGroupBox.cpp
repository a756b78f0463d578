#include "ui/DialogGroupBox.h"

#include <QStylePainter>
#include <qdrawutil.h>

namespace tavlik {

QRect DialogGroupBox::FrameRect() const { return rect().adjusted(0, fontMetrics().height() / 2, 0, 0); }

QRect DialogGroupBox::TitleRect() const
{
    if (title().isEmpty())
        return {};
    // One character in from the left, with a little room on either side of the text.
    const QFontMetrics metrics = fontMetrics();
    const int padding = metrics.horizontalAdvance(u' ') / 2 + 1;
    const QRect titleRect(metrics.averageCharWidth(), 0, metrics.horizontalAdvance(title()) + 2 * padding,
                          metrics.height());
    return titleRect.intersected(rect());
}

void DialogGroupBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    // An etched line; the styles' own group box frame would move down below a title.
    qDrawShadeRect(&painter, FrameRect(), palette(), true, 1, 0);

    const QRect titleRect = TitleRect();
    if (titleRect.isEmpty())
        return;
    painter.fillRect(titleRect, palette().brush(backgroundRole())); // the title interrupts the edge
    painter.drawItemText(titleRect, Qt::AlignCenter | Qt::TextHideMnemonic, palette(), isEnabled(), title(),
                         QPalette::WindowText);
}

} // namespace tavlik
