#include "ui/DigitsOnlyFilter.h"

#include <QKeyEvent>

namespace tavlik {

bool DigitsOnlyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        for (QChar c : text) {
            if (c.isPrint() && !(c >= u'0' && c <= u'9'))
                return true; // refused, as the original edit box beeps and drops it
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavlik
