#include "ui/FileDialogs.h"

#include "host/BoxFlags.h"
#include "ui/MessageBoxes.h"
#include "ui/TitleFit.h"

#include <QDateTime>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace tavlik {

namespace {

// The dialog's file list with sizes and dates as the window's language writes them:
// Qt's own list takes them from the system's locale, whatever language was chosen.
class LocaleFileList final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (files == nullptr || role != Qt::DisplayRole || (index.column() != 1 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == 1)
            return files->isDir(source) ? QIdentityProxyModel::data(index, role)
                                        : QVariant(QLocale().formattedDataSize(files->size(source)));
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    }
};

QString QtPatterns(const QString& patterns)
{
    QStringList converted;
    for (const QString& pattern : patterns.split(u';', Qt::SkipEmptyParts)) {
        QString trimmed = pattern.trimmed();
        converted << (trimmed == QStringLiteral("*.*") ? QStringLiteral("*") : trimmed);
    }
    return converted.join(u' ');
}

} // namespace

std::unique_ptr<QMessageBox> MakeOverwriteQuestion(QWidget* parent, const QString& title, const QString& path)
{
    // Qt's own words, in its catalogue's language.
    static constexpr const char* kQtContext = "QFileDialog";
    static constexpr const char* kQtQuestion = "%1 already exists.\nDo you want to replace it?";
    const QString question = QCoreApplication::translate(kQtContext, kQtQuestion).arg(QFileInfo(path).fileName());
    std::unique_ptr<QMessageBox> box = MakeMessageBox(parent, question.toStdString(), MB_YESNO | MB_ICONWARNING);
    box->setDefaultButton(QMessageBox::No);
    box->setWindowTitle(title);
    FitTitle(*box);
    return box;
}

void SaveFileDialog::accept()
{
    const QStringList files = selectedFiles();
    if (acceptMode() == AcceptSave && property(kConfirmOverwrite).toBool() && !files.isEmpty() &&
        QFileInfo::exists(files.front())) {
        std::unique_ptr<QMessageBox> box = MakeOverwriteQuestion(this, windowTitle(), files.front());
        if ((boxes_ ? boxes_(*box) : RunBoxModally(*box)) != IDYES)
            return;
    }
    QFileDialog::accept();
}

// "A|*.hex;*.bin|B|*.*||" splits into A, its patterns, B, its pattern and two empty parts; the
// loop gives "A (*.hex *.bin)" and "B (*)" and stops at the first empty part. A description with
// no pattern part after it is dropped.
QtNameFilters ConvertFilter(const std::string& filter)
{
    QtNameFilters result;
    QStringList parts = QString::fromStdString(filter).split(u'|');
    // Pairs up to the first empty description (the closing "||").
    for (qsizetype i = 0; i + 1 < parts.size() && !parts[i].isEmpty(); i += 2) {
        // The description is shown as written; Qt takes the patterns from the
        // parentheses at the end and, with HideNameFilterDetails, hides them again.
        result.Filters << parts[i] + QStringLiteral(" (") + QtPatterns(parts[i + 1]) + u')';
    }
    if (!result.Filters.isEmpty())
        result.Selected = result.Filters.front();
    return result;
}

void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setProxyModel(new LocaleFileList(&dialog));
    // Sizes, types and dates whole; the name takes the rest.
    if (auto* details = dialog.findChild<QTreeView*>()) {
        details->header()->setStretchLastSection(false);
        details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < 4; ++column)
            details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    dialog.setWindowTitle(QString::fromStdString(request.Title));
    if (request.Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // A dialog of ours asks (SaveFileDialog), in a box as wide as its title.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog.setProperty(kConfirmOverwrite, (request.Flags & OFN_OVERWRITEPROMPT) != 0);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    QtNameFilters filters = ConvertFilter(request.Filter);
    if (!filters.Filters.isEmpty()) {
        dialog.setNameFilters(filters.Filters);
        dialog.selectNameFilter(filters.Selected);
    }
    dialog.setDefaultSuffix(QString::fromStdString(request.DefaultExtension));
    if (!request.InitialPath.empty()) {
        QFileInfo initial(QString::fromStdString(request.InitialPath));
        dialog.setDirectory(initial.absolutePath());
        dialog.selectFile(initial.fileName());
    }
}

bool RunFileDialog(QWidget* parent, const FileDialogRequest& request, std::string& chosenPath,
                   const FileDialogRunner& run, const BoxRunner& boxes)
{
    SaveFileDialog dialog(parent);
    dialog.SetBoxRunner(boxes);
    ConfigureFileDialog(dialog, request);
    bool accepted = run ? run(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted)
        return false;
    QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty())
        return false;
    chosenPath = files.front().toStdString();
    return true;
}

} // namespace tavlik
