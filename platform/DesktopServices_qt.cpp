#include "DesktopServices.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace platform {

QString FindDataFile(const QString& name)
{
    const QStringList folders{
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tirilo"),
        QStringLiteral(TIRILO_INSTALL_DATADIR),
    };
    for (const QString& folder : folders) {
        const QFileInfo info(QDir(folder).filePath(name));
        if (info.isFile()) {
            return info.canonicalFilePath();
        }
    }
    return {};
}

bool OpenLocalFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool IsOpenableWebAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool OpenWebAddress(const QString& address)
{
    if (!IsOpenableWebAddress(address)) {
        return false;
    }
    return QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

} // namespace platform
