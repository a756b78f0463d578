#include "ui/NumberBoxFit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace tavlik {

namespace {

// Qt's own margin between a line edit's contents rectangle and its text, each side.
constexpr int kLineEditTextMargin = 2;

// The widest digit of the box's font, written digits times.
QString WidestNumber(const QLineEdit& box, int digits)
{
    const QFontMetrics metrics(box.font());
    QChar widest = u'0';
    for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest))
            widest = QChar(digit);
    }
    return QString(digits, widest);
}

} // namespace

int LineEditWidthFor(const QLineEdit& box, const QString& text)
{
    QStyleOptionFrame frame;
    frame.initFrom(&box);
    frame.rect = QRect(QPoint(0, 0), box.size());
    frame.lineWidth = box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &box) : 0;
    frame.midLineWidth = 0;
    const QRect contents = box.style()->subElementRect(QStyle::SE_LineEditContents, &frame, &box);
    const int chrome = box.width() - contents.width();
    const QMargins margins = box.textMargins();
    // The text scrolls unless it and the cursor after it fit within the margins.
    const int textWidth = QFontMetrics(box.font()).horizontalAdvance(text) + 1;
    return chrome + margins.left() + margins.right() + 2 * kLineEditTextMargin + textWidth;
}

void FitNumberBox(QLineEdit& box, int digits)
{
    const QRect before = box.geometry();
    const int needed = LineEditWidthFor(box, WidestNumber(box, digits));
    if (needed <= before.width())
        return;
    box.resize(needed, before.height());
    QWidget* parent = box.parentWidget();
    if (parent == nullptr)
        return;
    for (QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QRect place = label->geometry();
        if (place.top() != before.top() || place.left() < before.right())
            continue;
        const int distance = place.left() - before.right();
        label->move(box.geometry().right() + distance, place.top());
    }
}

} // namespace tavlik
