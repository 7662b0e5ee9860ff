#include "FileAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileText ReadRegularFile(const std::string& path, long limit)
{
    // Not blocking: a FIFO in the file's place must not hold the open. The
    // checks look at the opened file, not at the name, so nothing can be
    // swapped in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {errno != ENOENT && errno != ENOTDIR, {}};
    }
    FileText result;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit) {
        result.refused = true;
    } else {
        // Read on past the size seen, up to one byte past the limit, so a
        // file that grew since fstat is seen to be too large rather than cut
        // off.
        result.text.reserve(static_cast<std::size_t>(st.st_size));
        char chunk[16384];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                result.refused = n < 0;
                break;
            }
            result.text.append(chunk, static_cast<std::size_t>(n));
            if (result.text.size() > static_cast<std::size_t>(limit)) {
                result.refused = true;
                break;
            }
        }
        if (result.refused) {
            result.text.clear();
        }
    }
    ::close(fd);
    return result;
}

bool ReplaceFileByName(const std::string& path, const std::string& content)
{
    const QFileInfo info(QString::fromStdString(path));
    if (!QDir().mkpath(info.absolutePath())) {
        return false;
    }
    std::string temporary =
        (info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"))
            .toStdString();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = ::fchmod(fd, 0644) == 0;
    for (std::size_t done = 0; ok && done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
    }
    return ok;
}

} // namespace platform
