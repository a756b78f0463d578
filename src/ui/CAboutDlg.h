#pragma once
// The about box, template 100.

#include "ui/ControlTemplate.h"

#include <QDialog>

namespace tavlik {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    QWidget* Control(int id) const;

private:
    ControlMap controls_;
};

} // namespace tavlik
