#include "ui/DroppedFiles.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace tavlik {

bool IsEepromFileName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.endsWith(QStringLiteral("_eep.hex"), Qt::CaseInsensitive) ||
           name.endsWith(QStringLiteral(".eep"), Qt::CaseInsensitive);
}

std::optional<DroppedFiles> SortDroppedFiles(const QMimeData& data)
{
    if (!data.hasUrls() || data.urls().isEmpty())
        return std::nullopt;
    DroppedFiles files;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            return std::nullopt;
        const QString path = url.toLocalFile();
        if (path.isEmpty() || QFileInfo(path).isDir())
            return std::nullopt;
        QString& field = IsEepromFileName(path) ? files.Eeprom : files.Program;
        if (!field.isEmpty())
            return std::nullopt;
        field = path;
    }
    return files;
}

} // namespace tavlik
