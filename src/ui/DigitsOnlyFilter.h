#pragma once
// Lets only digits through from the keyboard into an edit box; editing keys, control
// characters (copy, paste) and pasted text pass unchanged: only typing is checked.

#include <QObject>

namespace tavlik {

class DigitsOnlyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tavlik
