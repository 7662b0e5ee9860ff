/*
 * Finds data files shipped with the program and opens files and web addresses with the desktop's
 * handler. Each build has one Open: on Unix other than macOS, xdg-open is started only after
 * checking that a handler exists; on Windows, the shell's open verb is used; elsewhere,
 * QDesktopServices is used. OpenLocalFile and OpenWebAddress check their input first, then pass
 * Open a URL string and a MIME type. Only the xdg path uses the MIME type.
 */
#include "DesktopServices.h"

#include "StartEnvironment.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellapi.h>
#endif

namespace platform {

namespace {

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// xdg-open, which QDesktopServices calls, starts fine and then fails quietly
// when the desktop has no program for the file: whether there is one is
// asked first. A web page also opens in $BROWSER or Debian's x-www-browser,
// which xdg-open falls back to.
bool HasHandler(const QString& mimeType)
{
    // Either of these counts as a handler for every MIME type, local files included, not only web
    // pages.
    if (!qEnvironmentVariableIsEmpty("BROWSER") ||
        !QStandardPaths::findExecutable(QStringLiteral("x-www-browser")).isEmpty()) {
        return true;
    }
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) {
        return false;
    }
    // xdg-mime prints the default application for the type. Empty output, a failed exit, or no
    // answer within three seconds (the query is then killed) all mean no handler.
    QProcess query;
    query.setProcessEnvironment(ChildEnvironment());
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}

bool Open(const QString& target, const QString& mimeType)
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty() || !HasHandler(mimeType)) {
        return false;
    }
    QProcess opener;
    opener.setProgram(xdgOpen);
    opener.setArguments({target});
    opener.setProcessEnvironment(ChildEnvironment());
    // startDetached only reports whether xdg-open started, not whether it found a program, which
    // is why the handler check comes first.
    return opener.startDetached();
}
#elif defined(Q_OS_WIN)
// The shell's own "open" verb: the handler the user chose for the file type
// or the address' scheme. Anything above 32 is success.
bool Open(const QString& target, const QString&)
{
    const QUrl url(target);
    const QString what = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : target;
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(what.utf16()), nullptr,
                      nullptr, SW_SHOWNORMAL));
    return result > 32;
}
#else
bool Open(const QString& target, const QString&)
{
    return QDesktopServices::openUrl(QUrl(target));
}
#endif

} // namespace

QString FindDataFile(const QString& name)
{
    // Tried in order: beside the executable first, then the install folder fixed at build time.
    // canonicalFilePath resolves the '..', so /opt/t/bin/../share/tirilo/help.html becomes
    // /opt/t/share/tirilo/help.html.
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
    // An empty path, a folder or a missing file returns false without starting anything.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return false;
    }
    return Open(QUrl::fromLocalFile(path).toString(), QMimeDatabase().mimeTypeForFile(path).name());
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
    const QUrl url(address, QUrl::StrictMode);
    // The address is passed fully encoded. On the xdg path, the type x-scheme-handler/https asks
    // which program opens that scheme.
    return Open(url.toString(QUrl::FullyEncoded),
                QStringLiteral("x-scheme-handler/") + url.scheme().toLower());
}

} // namespace platform
