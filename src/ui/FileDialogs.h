#pragma once
// Open and save file dialogs from a job's request: the filter in its
// "desc|pattern|...||" form, the default extension, the initial full path.

#include "host/JobEvents.h"

#include <QFileDialog>
#include <QStringList>

#include <functional>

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

// Runs a prepared dialog; true when a file was chosen. Tests replace it.
using FileDialogRunner = std::function<bool(QFileDialog& dialog)>;

bool RunFileDialog(QWidget* parent, const FileDialogRequest& request, std::string& chosenPath,
                   const FileDialogRunner& run);

} // namespace tavlik
