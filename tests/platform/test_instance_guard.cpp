// One copy per user, wherever the lock can be made: each copy is a process
// of its own (forked), as an ordinary user would start it.
#include <InstanceGuard.h>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using Outcome = platform::InstanceGuard::Outcome;

// What stands where the runtime folder ($XDG_RUNTIME_DIR) or the lock file
// in it should be.
enum class Runtime
{
    Usable,
    Missing,
    Unwritable,
    AFile,
    LockIsAFolder,
    LockIsALink,
    LockIsAFifo
};
// What stands where the fallback lock beside the settings file should be.
enum class Fallback
{
    Usable,
    NotYetMade,
    LockIsAFolder,
    LockIsALink,
    FolderIsAFile
};

struct Case
{
    const char* name;
    Runtime first;  // as the first copy finds it
    Runtime second; // as the second copy finds it
    Fallback fallback;
    Outcome expectedFirst;
    Outcome expectedSecond;
};
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// A root in a container passes every permission check; without its
// capabilities it meets the folder's mode like anybody else.
void becomeOrdinaryUser()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capset, &header, data) != 0 && ::geteuid() == 0) {
        _exit(99);
    }
}

// A running copy: a child process that takes the guard, reports the outcome
// and holds on until released.
class Copy
{
public:
    Copy(const std::string& runtime, const std::string& fallback)
    {
        int report[2];
        int release[2];
        if (::pipe(report) != 0 || ::pipe(release) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(report[0]);
            ::close(release[1]);
            becomeOrdinaryUser();
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            platform::InstanceGuard guard("tirilo", fallback);
            const char outcome = static_cast<char>(guard.Acquire());
            if (::write(report[1], &outcome, 1) != 1) {
                _exit(98);
            }
            char byte;
            while (::read(release[0], &byte, 1) > 0) {
            }
            _exit(0);
        }
        ::close(report[1]);
        ::close(release[0]);
        release_ = release[1];
        char byte = -1;
        if (::read(report[0], &byte, 1) != 1) {
            ADD_FAILURE() << "the copy reported nothing";
        }
        outcome_ = byte;
        ::close(report[0]);
    }
    ~Copy() { End(); }

    int Reported() const { return outcome_; }
    void End()
    {
        if (release_ >= 0) {
            ::close(release_);
            release_ = -1;
            int status = 0;
            ::waitpid(pid_, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    int outcome_ = -1;
};

class InstanceGuardPlaces : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tirilo-guard-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        base = pattern;
        fallback = base + "/config/tirilo";
    }
    void TearDown() override
    {
        const std::string command = "chmod -R u+rwx '" + base + "' && rm -rf '" + base + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string make(Runtime kind)
    {
        const std::string dir = base + "/run-" + std::to_string(static_cast<int>(kind));
        struct stat st
        {
        };
        if (::lstat(dir.c_str(), &st) == 0) {
            return dir;
        }
        switch (kind) {
        case Runtime::Missing:
            break;
        case Runtime::AFile:
            std::ofstream(dir) << "";
            break;
        case Runtime::Usable:
        case Runtime::Unwritable:
        case Runtime::LockIsAFolder:
        case Runtime::LockIsALink:
        case Runtime::LockIsAFifo:
            EXPECT_EQ(::mkdir(dir.c_str(), 0700), 0);
            break;
        }
        const std::string lock = dir + "/tirilo.lock";
        if (kind == Runtime::Unwritable) {
            EXPECT_EQ(::chmod(dir.c_str(), 0500), 0);
        } else if (kind == Runtime::LockIsAFolder) {
            EXPECT_EQ(::mkdir(lock.c_str(), 0700), 0);
        } else if (kind == Runtime::LockIsALink) {
            EXPECT_EQ(::symlink(linkTarget().c_str(), lock.c_str()), 0);
        } else if (kind == Runtime::LockIsAFifo) {
            EXPECT_EQ(::mkfifo(lock.c_str(), 0600), 0);
        }
        return dir;
    }

    void make(Fallback kind)
    {
        const std::string config = base + "/config";
        if (kind == Fallback::NotYetMade) {
            return;
        }
        if (kind == Fallback::FolderIsAFile) {
            ASSERT_EQ(::mkdir(config.c_str(), 0700), 0);
            std::ofstream(fallback) << "";
            return;
        }
        ASSERT_EQ(::mkdir(config.c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(fallback.c_str(), 0700), 0);
        const std::string lock = fallback + "/tirilo.lock";
        if (kind == Fallback::LockIsAFolder) {
            ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0);
        } else if (kind == Fallback::LockIsALink) {
            ASSERT_EQ(::symlink(linkTarget().c_str(), lock.c_str()), 0);
        }
    }

    // Where a followed link would make a file.
    std::string linkTarget() const { return base + "/not-to-be-made"; }

    std::string base;
    std::string fallback;
};

TEST_P(InstanceGuardPlaces, ExactlyOneCopyRunsOrNoneCanTell)
{
    const Case& c = GetParam();
    const std::string firstRuntime = make(c.first);
    const std::string secondRuntime = make(c.second);
    make(c.fallback);

    {
        Copy first(firstRuntime, fallback);
        Copy second(secondRuntime, fallback);
        EXPECT_EQ(first.Reported(), static_cast<int>(c.expectedFirst));
        EXPECT_EQ(second.Reported(), static_cast<int>(c.expectedSecond));
    }
    // The lock went with the copy that held it: the next start runs.
    if (c.expectedFirst == Outcome::Acquired) {
        Copy next(secondRuntime, fallback);
        EXPECT_EQ(next.Reported(), static_cast<int>(Outcome::Acquired));
    }
    // A link in the lock's place was never followed.
    struct stat st
    {
    };
    EXPECT_NE(::lstat(linkTarget().c_str(), &st), 0) << "a link was followed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstanceGuardPlaces,
    ::testing::Values(Case{"RuntimeFolderUsable", Runtime::Usable, Runtime::Usable,
                           Fallback::Usable, Outcome::Acquired, Outcome::HeldByOther},
                      Case{"RuntimeFolderMissing", Runtime::Missing, Runtime::Missing,
                           Fallback::NotYetMade, Outcome::Acquired, Outcome::HeldByOther},
                      Case{"RuntimeFolderUnwritable", Runtime::Unwritable, Runtime::Unwritable,
                           Fallback::Usable, Outcome::Acquired, Outcome::HeldByOther},
                      Case{"RuntimeFolderIsAFile", Runtime::AFile, Runtime::AFile, Fallback::Usable,
                           Outcome::Acquired, Outcome::HeldByOther},
                      Case{"LockIsAFolder", Runtime::LockIsAFolder, Runtime::LockIsAFolder,
                           Fallback::Usable, Outcome::Acquired, Outcome::HeldByOther},
                      Case{"LockIsALink", Runtime::LockIsALink, Runtime::LockIsALink,
                           Fallback::Usable, Outcome::Acquired, Outcome::HeldByOther},
                      Case{"LockIsAFifo", Runtime::LockIsAFifo, Runtime::LockIsAFifo,
                           Fallback::Usable, Outcome::Acquired, Outcome::HeldByOther},
                      // Copies started in different surroundings meet beside the settings.
                      Case{"OnlyTheFirstHasARuntimeFolder", Runtime::Usable, Runtime::Missing,
                           Fallback::Usable, Outcome::Acquired, Outcome::HeldByOther},
                      Case{"OnlyTheSecondHasARuntimeFolder", Runtime::Unwritable, Runtime::Usable,
                           Fallback::Usable, Outcome::Acquired, Outcome::HeldByOther},
                      // The runtime folder alone is enough.
                      Case{"FallbackImpossible", Runtime::Usable, Runtime::Usable,
                           Fallback::LockIsAFolder, Outcome::Acquired, Outcome::HeldByOther},
                      // No lock anywhere: no copy can tell.
                      Case{"NoLockAnywhereFolders", Runtime::Missing, Runtime::Missing,
                           Fallback::LockIsAFolder, Outcome::Unavailable, Outcome::Unavailable},
                      Case{"NoLockAnywhereLinks", Runtime::LockIsALink, Runtime::LockIsALink,
                           Fallback::LockIsALink, Outcome::Unavailable, Outcome::Unavailable},
                      Case{"NoLockAnywhereFiles", Runtime::Unwritable, Runtime::AFile,
                           Fallback::FolderIsAFile, Outcome::Unavailable, Outcome::Unavailable}),
    [](const auto& info) { return std::string(info.param.name); });

// A lock belongs to an open file description, not to the process: two
// guards in one process, each with its own open, exclude each other too;
// the same place reached under two names is locked once.
TEST_F(InstanceGuardPlaces, TwoGuardsInOneProcessExcludeEachOther)
{
    const std::string runtime = make(Runtime::Usable);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    {
        platform::InstanceGuard first("tirilo", fallback);
        platform::InstanceGuard second("tirilo", fallback);
        EXPECT_EQ(first.Acquire(), Outcome::Acquired);
        EXPECT_EQ(second.Acquire(), Outcome::HeldByOther);
        EXPECT_EQ(first.Folders(), (std::vector<std::string>{runtime, fallback}));
    }
    platform::InstanceGuard again("tirilo", runtime); // both places one folder
    EXPECT_EQ(again.Acquire(), Outcome::Acquired);
    ::unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
