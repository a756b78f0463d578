#pragma once
// Open and save file dialogs from a job's request: the filter in its
// "desc|pattern|...||" form, the default extension, the initial full path.

#include "host/JobEvents.h"
#include "ui/MessageBoxes.h"

#include <QFileDialog>
#include <QStringList>

#include <functional>
#include <memory>

class QMessageBox;

namespace tavlik {

struct QtNameFilters {
    QStringList Filters; // in Qt's "description (patterns)" form
    QString Selected;    // the first entry
};

// "hex файлы (*.hex)|*.hex|Все файлы (*.*)|*.*||" -> two Qt filters. Patterns are
// separated by ';' in the request; "*.*" becomes "*", which on Linux also matches
// names without a dot.
QtNameFilters ConvertFilter(const std::string& filter);

// Sets title, mode, filters, default extension, overwrite question and initial file.
void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request);

// The dialog's property that asks for the overwrite question.
inline constexpr const char* kConfirmOverwrite = "tavlikConfirmOverwrite";

// A file dialog that asks itself before a save replaces an existing file, in a box
// whose title (the dialog's) is not cut off, with No as the default answer.
class SaveFileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    void accept() override;
    // How its question is asked; empty: modally.
    void SetBoxRunner(BoxRunner boxes) { boxes_ = std::move(boxes); }

private:
    BoxRunner boxes_;
};

// The question SaveFileDialog asks about path, titled title.
std::unique_ptr<QMessageBox> MakeOverwriteQuestion(QWidget* parent, const QString& title, const QString& path);

// Runs a prepared dialog; true when a file was chosen. Tests replace it.
using FileDialogRunner = std::function<bool(QFileDialog& dialog)>;

// boxes: how the overwrite question is asked; empty: modally.
bool RunFileDialog(QWidget* parent, const FileDialogRequest& request, std::string& chosenPath,
                   const FileDialogRunner& run, const BoxRunner& boxes = {});

} // namespace tavlik
