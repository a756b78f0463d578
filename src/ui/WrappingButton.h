#pragma once
// A push button whose caption breaks onto several lines at blanks, centred both ways.

#include <QPushButton>

namespace tavlik {

class WrappingButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tavlik
