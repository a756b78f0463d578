#include "ui/GrowingLog.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace tavlik {

GrowingLog::GrowingLog(QWidget& client, QWidget& log, std::vector<QWidget*> widening)
    : QObject(&client), client_(client), log_(log), templateSize_(client.minimumSize()), logPlace_(log.geometry()),
      widening_(std::move(widening))
{
    for (QWidget* control : client.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control != &log)
            places_.emplace_back(control, control->geometry());
    client.installEventFilter(this);
}

void GrowingLog::Apply()
{
    const int dx = std::max(0, client_.width() - templateSize_.width());
    const int dy = std::max(0, client_.height() - templateSize_.height());
    log_.setGeometry(logPlace_.adjusted(0, 0, dx, dy));
    for (const auto& [control, place] : places_) {
        QRect moved = place;
        if (std::ranges::find(widening_, control) != widening_.end())
            moved.setWidth(place.width() + dx);
        else if (place.left() >= logPlace_.right())
            moved.translate(dx, 0);
        if (place.top() >= logPlace_.bottom())
            moved.translate(0, dy);
        control->setGeometry(moved);
    }
}

bool GrowingLog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &client_ && event->type() == QEvent::Resize)
        Apply();
    return QObject::eventFilter(watched, event);
}

} // namespace tavlik
