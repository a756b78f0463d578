#pragma once
// The log panel: many lines, no automatic wrap, scroll bars both ways. Enter is left
// to the window (it presses the default button) and Tab moves the focus on, as in a
// multi-line edit box of a dialog.

#include <QPlainTextEdit>

namespace tavlik {

class LogPanel : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LogPanel(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace tavlik
