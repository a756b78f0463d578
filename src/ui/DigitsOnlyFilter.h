#pragma once
// Lets only digits through from the keyboard into an edit box; editing keys, control
// characters (copy, paste) and pasted text pass unchanged, as in a number-only edit
// control of the original platform.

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
