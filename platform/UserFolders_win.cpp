#include "UserFolders.h"

#include <QDir>

#include <windows.h>

#include <shlobj.h>

namespace platform {

std::string SettingsFolder()
{
    // %APPDATA% as the user's session sets it, else where the shell keeps it.
    QString roaming = qEnvironmentVariable("APPDATA");
    if (roaming.isEmpty()) {
        PWSTR path = nullptr;
        if (SUCCEEDED(
                SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &path))) {
            roaming = QString::fromWCharArray(path);
        }
        CoTaskMemFree(path);
    }
    if (roaming.isEmpty()) {
        roaming = QDir::homePath() + QStringLiteral("/AppData/Roaming");
    }
    return (QDir::fromNativeSeparators(roaming) + QStringLiteral("/Tirilo")).toStdString();
}

} // namespace platform
