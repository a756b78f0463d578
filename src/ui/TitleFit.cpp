#include "ui/TitleFit.h"

#include <QDialog>
#include <QFontMetrics>
#include <QBoxLayout>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace tavlik {

int TitleBarWidth(const QString& title, const QFont& font)
{
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The icon and the minimise, maximise and close buttons, each about two lines high.
    return metrics.horizontalAdvance(title) + 8 * metrics.height();
}

void FitTitle(QDialog& dialog)
{
    const int width = TitleBarWidth(dialog.windowTitle(), dialog.font());
    // Dialogs with a layout take their width from it: a strut of the width goes in. An
    // input dialog makes its layout when first asked for its size.
    dialog.sizeHint();
    QLayout* layout = dialog.layout();
    const QMargins margins = layout != nullptr ? layout->contentsMargins() : QMargins();
    auto* strut = new QSpacerItem(width - margins.left() - margins.right(), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Minimum);
    if (auto* grid = qobject_cast<QGridLayout*>(layout))
        grid->addItem(strut, grid->rowCount(), 0, 1, grid->columnCount());
    else if (auto* box = qobject_cast<QBoxLayout*>(layout))
        box->addItem(strut);
    else {
        delete strut;
        dialog.setMinimumWidth(std::max(dialog.minimumWidth(), width));
    }
}

} // namespace tavlik
