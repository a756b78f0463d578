#pragma once
// The main window made larger than its template: the log panel takes the room won,
// the controls right of it move right, those below it move down, and the path boxes
// above it widen with it. At the template's size every control stands where the
// template puts it.

#include <QObject>
#include <QRect>

#include <utility>
#include <vector>

class QWidget;

namespace tavlik {

class GrowingLog final : public QObject {
public:
    // client holds the controls at their template places; log is the panel; widening:
    // controls that grow with the log's width instead of moving.
    GrowingLog(QWidget& client, QWidget& log, std::vector<QWidget*> widening);

    // Places every control for client's size (not below the template's).
    void Apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& client_;
    QWidget& log_;
    QSize templateSize_;
    QRect logPlace_;
    std::vector<std::pair<QWidget*, QRect>> places_; // every other control, at its template place
    std::vector<QWidget*> widening_;
};

} // namespace tavlik
