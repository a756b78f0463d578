#include "ui/ControlTemplate.h"

#include "ui/AppIcon.h"
#include "ui/Captions.h"
#include "ui/DialogGroupBox.h"
#include "ui/DigitsOnlyFilter.h"
#include "ui/LogPanel.h"
#include "ui/WrappingButton.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tavlik {

namespace {

QWidget* CreateControl(QWidget& parent, const ControlTemplate& row, const QString& text, const DialogUnits& units)
{
    switch (row.Kind) {
    case ControlKind::DefaultButton: {
        auto* button = new QPushButton(text, &parent);
        button->setDefault(true);
        return button;
    }
    case ControlKind::Button:
        return new QPushButton(text, &parent);
    case ControlKind::MultiLineButton:
        return new WrappingButton(text, &parent);
    case ControlKind::Edit:
        return new QLineEdit(text, &parent);
    case ControlKind::NumberEdit: {
        auto* edit = new QLineEdit(text, &parent);
        // The edit box is the filter's parent, so the filter lives exactly as long as the box it
        // watches. Text set by code, such as the row's own caption, does not pass through it.
        edit->installEventFilter(new DigitsOnlyFilter(edit));
        return edit;
    }
    case ControlKind::LogPanel:
        return new LogPanel(&parent);
    case ControlKind::CheckBox:
        return new QCheckBox(text, &parent);
    case ControlKind::Label: {
        auto* label = new QLabel(text, &parent);
        // QLabel centres its text vertically by default, so the top alignment has to be set.
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case ControlKind::LabelCentred: {
        auto* label = new QLabel(text, &parent);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return label;
    }
    case ControlKind::GroupBox:
        return new DialogGroupBox(text, &parent);
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(&parent);
        bar->setTextVisible(false);
        bar->setRange(0, 100);
        bar->setValue(0);
        return bar;
    }
    case ControlKind::ListBox: {
        auto* list = new QListWidget(&parent);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setSortingEnabled(false);
        // Device paths are longer than the box is wide: show them whole, scrolling sideways.
        list->setTextElideMode(Qt::ElideNone);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        return list;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(&parent);
        // The shorter side in pixels decides. With base units of 6 by 13, an icon of 21 by 20
        // units becomes 32 by 33 pixels and gets the 32 pixel picture; with a base width of 5 it
        // is 26 pixels wide and gets the 16 pixel one.
        int side = std::min(units.X(row.Width), units.Y(row.Height));
        int iconSize = side >= 32 ? 32 : 16;
        label->setPixmap(AppIcon().pixmap(iconSize, iconSize));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    }
    return nullptr;
}

// A text with a letter in it is a caption to translate; "...", "100.0%" are not.
bool IsCaption(const char* text)
{
    return std::any_of(text, text + std::strlen(text), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (static_cast<unsigned char>(c) & 0x80) != 0;
    });
}

} // namespace

ControlMap BuildControls(QWidget& parent, std::span<const ControlTemplate> rows, const DialogUnits& units,
                         const char* context)
{
    ControlMap controls;
    std::vector<QWidget*> groupBoxes;
    for (const ControlTemplate& row : rows) {
        QWidget* control = CreateControl(parent, row, QString::fromUtf8(row.Text), units);
        if (IsCaption(row.Text))
            SetCaption(*control, context, row.Text);
        control->setGeometry(units.Rect(row.X, row.Y, row.Width, row.Height));
        control->setEnabled(row.Enabled);
        if (row.Kind == ControlKind::GroupBox)
            groupBoxes.push_back(control);
        if (row.Id != kNoControlId) {
            control->setObjectName(QString::number(row.Id));
            controls[row.Id] = control;
        }
    }
    for (QWidget* groupBox : groupBoxes)
        groupBox->lower();
    return controls;
}

QWidget* FindControl(const ControlMap& controls, int id)
{
    auto found = controls.find(id);
    return found == controls.end() ? nullptr : found->second;
}

} // namespace tavlik
