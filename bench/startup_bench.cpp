// Starts a program several times and prints, per run and as medians, how long
// it takes from fork to the mapping of its top-level window with a given
// title, and how much memory it holds once it has settled.
//
// Usage: startup_bench [--runs N] [--warmup N] [--settle-ms N] [--timeout-ms N]
//                      [--show-output] [--config DIR] (--title TITLE | --title-regex REGEX)
//                      -- PROGRAM [ARGS...]
//
// Only Xlib, so the launcher brings no toolkit of its own into the timing.
// No window manager is needed: on a bare X server top-level windows are
// children of the root window. With a reparenting manager the client's own
// map is still seen, because every new child of the root is watched itself.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options
{
    int runs = 15;
    // The first start after a build pays for cold page caches; it is run but
    // not counted.
    int warmup = 1;
    int settleMs = 300;
    int timeoutMs = 20000;
    bool showOutput = false;
    // A configuration folder shared by all runs: the first run creates the
    // settings, the others start as a user does every day.
    std::string config;
    std::string title;
    std::optional<std::wregex> titleRegex;
    std::vector<std::string> command;
};

struct RunResult
{
    double startupMs = 0;
    long pssKb = 0;
    long rssKb = 0;
    long maxRssKb = 0;
    int width = 0;
    int height = 0;
};

[[noreturn]] void usage(const char* message)
{
    std::fprintf(stderr,
                 "startup_bench: %s\n"
                 "usage: startup_bench [--runs N] [--warmup N] [--settle-ms N] "
                 "[--timeout-ms N] [--show-output] [--config DIR]\n"
                 "                     (--title TITLE | --title-regex REGEX) -- PROGRAM "
                 "[ARGS...]\n",
                 message);
    std::exit(2);
}

// Titles are UTF-8, but a byte-wise regex would let "." match half an
// umlaut; matched as wide characters, "." is one letter. Broken sequences
// become U+FFFD rather than failing the match outright.
std::wstring wideFromUtf8(const std::string& text)
{
    std::wstring wide;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80    ? 0
                          : lead >= 0xF0 ? 3
                          : lead >= 0xE0 ? 2
                          : lead >= 0xC0 ? 1
                                         : -1;
        char32_t code = extra == 0   ? lead
                        : extra == 1 ? lead & 0x1F
                        : extra == 2 ? lead & 0x0F
                                     : lead & 0x07;
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            ok = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!ok) {
            wide += L'\uFFFD';
            ++i;
            continue;
        }
        wide += static_cast<wchar_t>(code);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return wide;
}

int parseCount(const char* text, const char* option)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > 1000000) {
        usage((std::string("bad number for ") + option).c_str());
    }
    return static_cast<int>(value);
}

Options parseOptions(int argc, char* argv[])
{
    Options options;
    bool haveTitle = false;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--show-output") {
            options.showOutput = true;
            continue;
        }
        if (i + 1 >= argc) {
            usage(("missing value or unknown option: " + arg).c_str());
        }
        const char* value = argv[++i];
        if (arg == "--runs") {
            options.runs = parseCount(value, "--runs");
        } else if (arg == "--warmup") {
            options.warmup = parseCount(value, "--warmup");
        } else if (arg == "--settle-ms") {
            options.settleMs = parseCount(value, "--settle-ms");
        } else if (arg == "--timeout-ms") {
            options.timeoutMs = parseCount(value, "--timeout-ms");
        } else if (arg == "--config") {
            options.config = value;
        } else if (arg == "--title") {
            options.title = value;
            haveTitle = true;
        } else if (arg == "--title-regex") {
            try {
                options.titleRegex.emplace(wideFromUtf8(value), std::regex::ECMAScript);
            } catch (const std::regex_error&) {
                usage("bad --title-regex");
            }
            options.title = value;
            haveTitle = true;
        } else {
            usage(("unknown option: " + arg).c_str());
        }
    }
    for (; i < argc; ++i) {
        options.command.emplace_back(argv[i]);
    }
    if (!haveTitle) {
        usage("no --title given");
    }
    if (options.command.empty()) {
        usage("no program given after --");
    }
    if (options.runs < 1) {
        usage("--runs must be at least 1");
    }
    return options;
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Windows of other clients may vanish between an event and our query about
// them; such errors are expected and must not end the benchmark.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Watches the root window for a mapped top-level window whose title matches.
// A program may name its window before or after mapping it, so the title is
// checked both when a window is mapped and when a mapped window is renamed.
class WindowWatch
{
public:
    WindowWatch(Display* display, const Options& options)
        : display_(display), root_(DefaultRootWindow(display)), options_(options),
          wmName_(XInternAtom(display, "WM_NAME", False)),
          netWmName_(XInternAtom(display, "_NET_WM_NAME", False))
    {
        XSelectInput(display_, root_, SubstructureNotifyMask);
        // The selection must be in force before the program starts, or its
        // first map could slip past.
        XSync(display_, False);
    }

    // The matching window, once one has been seen.
    std::optional<Window> handle(const XEvent& event)
    {
        switch (event.type) {
        case CreateNotify:
            if (event.xcreatewindow.parent == root_) {
                return watchNewTopLevel(event.xcreatewindow.window);
            }
            break;
        case MapNotify:
            return mapped(event.xmap.window);
        case UnmapNotify:
            mapped_.erase(event.xunmap.window);
            break;
        case DestroyNotify:
            mapped_.erase(event.xdestroywindow.window);
            break;
        case PropertyNotify:
            if ((event.xproperty.atom == wmName_ || event.xproperty.atom == netWmName_) &&
                mapped_.contains(event.xproperty.window) && titleMatches(event.xproperty.window)) {
                return event.xproperty.window;
            }
            break;
        default:
            break;
        }
        return std::nullopt;
    }

private:
    std::optional<Window> watchNewTopLevel(Window window)
    {
        XSelectInput(display_, window, StructureNotifyMask | PropertyChangeMask);
        // Under a reparenting window manager the client's map is reported to
        // its new parent, not to the root; it may have happened before the
        // selection above took effect.
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, window, &attributes) != 0 &&
            attributes.map_state != IsUnmapped) {
            return mapped(window);
        }
        return std::nullopt;
    }

    std::optional<Window> mapped(Window window)
    {
        mapped_.insert(window);
        if (titleMatches(window)) {
            return window;
        }
        return std::nullopt;
    }

    std::optional<std::string> property(Window window, Atom name, Atom* type)
    {
        unsigned char* data = nullptr;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        if (XGetWindowProperty(display_, window, name, 0, 4096, False, AnyPropertyType, type,
                               &format, &count, &after, &data) != Success ||
            data == nullptr) {
            return std::nullopt;
        }
        std::optional<std::string> text;
        if (format == 8) {
            text.emplace(reinterpret_cast<const char*>(data), count);
        }
        XFree(data);
        return text;
    }

    // _NET_WM_NAME is UTF-8 by definition; a plain WM_NAME of type STRING is
    // Latin-1 and is widened so one title works for both.
    std::optional<std::string> windowTitle(Window window)
    {
        Atom type = None;
        if (auto text = property(window, netWmName_, &type)) {
            return text;
        }
        auto text = property(window, wmName_, &type);
        if (!text || type != XA_STRING) {
            return text;
        }
        std::string utf8;
        for (const unsigned char c : *text) {
            if (c < 0x80) {
                utf8 += static_cast<char>(c);
            } else {
                utf8 += static_cast<char>(0xC0 | (c >> 6));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return utf8;
    }

    bool titleMatches(Window window)
    {
        const auto title = windowTitle(window);
        if (!title) {
            return false;
        }
        if (options_.titleRegex) {
            return std::regex_match(wideFromUtf8(*title), *options_.titleRegex);
        }
        return *title == options_.title;
    }

    Display* display_;
    Window root_;
    const Options& options_;
    Atom wmName_;
    Atom netWmName_;
    std::unordered_set<Window> mapped_;
};

// A private folder per run: a fresh configuration folder makes every run a
// first start, a private runtime folder keeps single-instance locks of
// different runs apart.
class RunFolder
{
public:
    RunFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "startup_bench.XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("startup_bench: mkdtemp");
            std::exit(1);
        }
        root_ = pattern;
        for (const char* name : {"config", "runtime"}) {
            if (mkdir((root_ / name).c_str(), 0700) != 0) {
                std::perror("startup_bench: mkdir");
                std::exit(1);
            }
        }
    }
    ~RunFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    std::filesystem::path config() const { return root_ / "config"; }
    std::filesystem::path runtime() const { return root_ / "runtime"; }
    std::filesystem::path log() const { return root_ / "output.log"; }

private:
    std::filesystem::path root_;
};

pid_t launch(const Options& options, const RunFolder& folder)
{
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    // Its own process group, so that helpers it starts end with it. The
    // parent is single-threaded, so the usual libc calls are safe here.
    setpgid(0, 0);
    setenv("XDG_CONFIG_HOME",
           options.config.empty() ? folder.config().c_str() : options.config.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.runtime().c_str(), 1);
    if (!options.showOutput) {
        const int log = open(folder.log().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_RDWR);
        if (log >= 0 && null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
    }
    std::vector<char*> argv;
    for (const std::string& arg : options.command) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::fprintf(stderr, "startup_bench: cannot start %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
}

// Pss shares each library page among the processes mapping it, so it is the
// fairer figure for what one more running program costs; Rss is given beside.
void readMemory(pid_t pid, RunResult& result)
{
    const std::string base = "/proc/" + std::to_string(pid);
    std::ifstream rollup(base + "/smaps_rollup");
    std::ifstream full;
    std::istream* in = &rollup;
    if (!rollup) {
        // Kernels before 4.14 have no rollup; the per-mapping list sums up
        // to the same.
        full.open(base + "/smaps");
        in = &full;
    }
    std::string line;
    while (std::getline(*in, line)) {
        std::istringstream fields(line);
        std::string key;
        long kb = 0;
        if (!(fields >> key >> kb)) {
            continue;
        }
        if (key == "Pss:") {
            result.pssKb += kb;
        } else if (key == "Rss:") {
            result.rssKb += kb;
        }
    }
}

// Looks without reaping: while the ended leader is a zombie its process
// group id cannot be reused, so the group can still be signalled safely.
bool hasEnded(pid_t pid)
{
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR) {
            return true; // not our child any more: nothing to wait for
        }
    }
    return info.si_pid == pid;
}

// Clears up helpers it may have left behind, then collects the program.
// Returns its peak RSS in kB.
long reap(pid_t pid)
{
    kill(-pid, SIGKILL);
    rusage usage{};
    int status = 0;
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    return usage.ru_maxrss;
}

// Ends the program politely first so it can leave the way it normally does;
// a program that ignores the request within two seconds is killed.
long stop(pid_t pid)
{
    kill(-pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < deadline && !hasEnded(pid)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return reap(pid);
}

void printLog(const RunFolder& folder)
{
    std::ifstream log(folder.log());
    std::string line;
    while (std::getline(log, line)) {
        std::fprintf(stderr, "  | %s\n", line.c_str());
    }
}

std::optional<RunResult> runOnce(const Options& options)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "startup_bench: cannot open display \"%s\"\n", XDisplayName(nullptr));
        std::exit(1);
    }
    const int xfd = ConnectionNumber(display);
    fcntl(xfd, F_SETFD, fcntl(xfd, F_GETFD) | FD_CLOEXEC);
    WindowWatch watch(display, options);
    RunFolder folder;

    const auto started = Clock::now();
    const pid_t pid = launch(options, folder);
    if (pid < 0) {
        std::perror("startup_bench: fork");
        std::exit(1);
    }
    // Also from this side, so a signal to the group cannot come before the
    // child has made it.
    setpgid(pid, pid);

    std::optional<Window> window;
    Clock::time_point shown;
    std::string failure;
    while (!window) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            window = watch.handle(event);
            if (window) {
                shown = Clock::now();
                break;
            }
        }
        if (window) {
            break;
        }
        if (hasEnded(pid)) {
            failure = "the program ended before its window was shown";
            break;
        }
        if (millisecondsBetween(started, Clock::now()) > options.timeoutMs) {
            failure = "no window titled \"" + options.title + "\" within " +
                      std::to_string(options.timeoutMs) + " ms";
            break;
        }
        pollfd wait{xfd, POLLIN, 0};
        // A short timeout only so that an early exit or the time limit is
        // noticed; events themselves wake the poll at once.
        poll(&wait, 1, 20);
    }

    RunResult result;
    if (window) {
        result.startupMs = millisecondsBetween(started, shown);
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, *window, &attributes) != 0) {
            result.width = attributes.width;
            result.height = attributes.height;
        }
    }
    XCloseDisplay(display);

    if (!window) {
        stop(pid);
        std::fprintf(stderr, "startup_bench: %s\n", failure.c_str());
        printLog(folder);
        return std::nullopt;
    }

    std::this_thread::sleep_for(std::chrono::milliseconds(options.settleMs));
    readMemory(pid, result);
    result.maxRssKb = stop(pid);
    return result;
}

template <typename T> double median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    if (n % 2 == 1) {
        return static_cast<double>(values[n / 2]);
    }
    return (static_cast<double>(values[n / 2 - 1]) + static_cast<double>(values[n / 2])) / 2.0;
}

void printRun(const char* label, const RunResult& r)
{
    std::printf("%-10s startup %8.1f ms   pss %7ld kB   rss %7ld kB   peak rss %7ld kB   "
                "window %dx%d\n",
                label, r.startupMs, r.pssKb, r.rssKb, r.maxRssKb, r.width, r.height);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    const Options options = parseOptions(argc, argv);
    XSetErrorHandler(ignoreXError);

    std::printf("%s: %d runs (+%d warm-up), settle %d ms\n", options.command.front().c_str(),
                options.runs, options.warmup, options.settleMs);
    for (int i = 0; i < options.warmup; ++i) {
        if (const auto r = runOnce(options)) {
            printRun("warm-up", *r);
        }
    }

    std::vector<RunResult> results;
    int failed = 0;
    for (int i = 0; i < options.runs; ++i) {
        const auto r = runOnce(options);
        if (!r) {
            ++failed;
            continue;
        }
        results.push_back(*r);
        char label[32];
        std::snprintf(label, sizeof label, "run %d", i + 1);
        printRun(label, *r);
    }
    if (results.empty()) {
        std::fprintf(stderr, "startup_bench: no run showed the window\n");
        return 1;
    }

    std::vector<double> startup;
    std::vector<long> pss, rss, maxRss;
    for (const RunResult& r : results) {
        startup.push_back(r.startupMs);
        pss.push_back(r.pssKb);
        rss.push_back(r.rssKb);
        maxRss.push_back(r.maxRssKb);
    }
    const auto [fastest, slowest] = std::minmax_element(startup.begin(), startup.end());
    std::printf("median     startup %8.1f ms   pss %7.0f kB   rss %7.0f kB   peak rss %7.0f kB   "
                "(%zu runs, %d failed; startup min %.1f, max %.1f ms)\n",
                median(startup), median(pss), median(rss), median(maxRss), results.size(), failed,
                *fastest, *slowest);
    // One line for scripts to pick up.
    std::printf(
        "result startup_ms=%.1f pss_kb=%.0f rss_kb=%.0f maxrss_kb=%.0f runs=%zu failed=%d\n",
        median(startup), median(pss), median(rss), median(maxRss), results.size(), failed);
    return 0;
}
