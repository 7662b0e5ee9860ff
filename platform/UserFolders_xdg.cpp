/*
 * Finds the settings folder through Qt's generic config location.
 */
#include "UserFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

std::string SettingsFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // An empty answer falls back to .config in the home folder.
    if (dir.isEmpty()) {
        dir = QDir::homePath() + QStringLiteral("/.config");
    }
    return dir.toStdString();
}

} // namespace platform
