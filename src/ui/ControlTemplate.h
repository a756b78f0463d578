#pragma once
// Builds a window's controls from a table in dialog units, in template order, which
// Qt keeps as the keyboard tab order.

#include "ui/DialogUnits.h"

#include <map>
#include <span>

class QWidget;

namespace tavlik {

// Controls without an identifier (labels, group boxes) carry this one.
constexpr int kNoControlId = -1;

enum class ControlKind {
    DefaultButton,
    Button,
    MultiLineButton, // caption wrapped onto several lines, centred
    Edit,            // one line, scrolls sideways
    NumberEdit,      // one line, only digits from the keyboard
    LogPanel,        // many lines, see LogPanel.h
    CheckBox,        // ticks itself on click
    Label,           // left-aligned, top
    LabelCentred,    // left-aligned, centred vertically
    GroupBox,
    ProgressBar, // smooth, with border
    ListBox,     // one selection, not sorted, scroll bars as needed
    Icon,        // the application icon
};

struct ControlTemplate {
    int Id;
    ControlKind Kind;
    const char* Text; // UTF-8; a caption is marked for the catalogue with QT_TRANSLATE_NOOP
    int X, Y, Width, Height;
    bool Enabled = true;
};

using ControlMap = std::map<int, QWidget*>;

// Creates the controls as children of parent; each control with an identifier gets
// it as its objectName and is returned in the map. Group boxes are stacked below
// their neighbours so that they never take the clicks meant for the controls they frame.
// Captions come in the current language, translated in context (see Captions.h).
ControlMap BuildControls(QWidget& parent, std::span<const ControlTemplate> rows, const DialogUnits& units,
                         const char* context);

// The control with that identifier, or null.
QWidget* FindControl(const ControlMap& controls, int id);

} // namespace tavlik
