#pragma once
// A group box drawn the way dialog templates expect it: the frame's top edge runs
// through the middle of the title, so the template's rectangle is the whole box and
// the controls placed a few units below its top lie inside the frame. (The toolkit's
// own group box puts the title above the frame, and the frame then crosses them.)

#include <QGroupBox>

namespace tavlik {

class DialogGroupBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

    // In the box's own coordinates: the frame, and the title across its top edge.
    QRect FrameRect() const;
    QRect TitleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tavlik
