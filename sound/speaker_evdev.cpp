#include "speaker.h"

#ifdef __linux__

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// udev names the pcspkr driver's node after its platform path; that name is
// the cheap first guess before probing every event node.
constexpr const char* ByPathFolder = "/dev/input/by-path";
constexpr const char* SpeakerSuffix = "-event-spkr";
constexpr const char* InputFolder = "/dev/input";

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

int OpenForWriting(const std::string& path)
{
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Entries of a folder whose names pass the filter, in name order so that the
// choice between several candidates does not depend on the directory order.
template <typename Filter> std::vector<std::string> Entries(const char* folder, Filter keep)
{
    std::vector<std::string> paths;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (keep(it->path().filename().string())) {
            paths.push_back(it->path().string());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool CanSoundTone(int fd)
{
    unsigned long bits[(SND_MAX + 1 + sizeof(unsigned long) * CHAR_BIT - 1) /
                       (sizeof(unsigned long) * CHAR_BIT)] = {};
    if (::ioctl(fd, EVIOCGBIT(EV_SND, sizeof bits), bits) < 0) {
        return false;
    }
    constexpr std::size_t bitsPerWord = sizeof(unsigned long) * CHAR_BIT;
    return (bits[SND_TONE / bitsPerWord] >> (SND_TONE % bitsPerWord)) & 1UL;
}

class EvdevToneDevice : public ToneDevice
{
public:
    explicit EvdevToneDevice(int fd) : fd_(fd) {}

    ~EvdevToneDevice() override
    {
        // Silenced before letting go, so no tone outlives the program.
        Stop();
        ::close(fd_);
    }

    void Start(std::uint16_t frequency, std::uint16_t) override { Send(frequency); }
    void Stop() override { Send(0); }

private:
    void Send(std::int32_t value)
    {
        input_event event{};
        event.type = EV_SND;
        event.code = SND_TONE;
        event.value = value;
        // Nothing to do about a failed write: the speaker simply stays as it was.
        [[maybe_unused]] const ssize_t written = ::write(fd_, &event, sizeof event);
    }

    int fd_;
};

} // namespace

std::string FindPcSpeakerDevice()
{
    const auto named = Entries(
        ByPathFolder, [](const std::string& name) { return EndsWith(name, SpeakerSuffix); });
    for (const auto& path : named) {
        if (FileDescriptor fd(OpenForWriting(path)); fd) {
            return path;
        }
    }
    const auto nodes =
        Entries(InputFolder, [](const std::string& name) { return name.rfind("event", 0) == 0; });
    for (const auto& path : nodes) {
        if (FileDescriptor fd(OpenForWriting(path)); fd && CanSoundTone(fd.get())) {
            return path;
        }
    }
    return {};
}

std::unique_ptr<ToneDevice> MakeEvdevToneDevice(const std::string& path)
{
    const int fd = OpenForWriting(path);
    if (fd < 0) {
        return nullptr;
    }
    return std::make_unique<EvdevToneDevice>(fd);
}

#else

// Other systems have no input-device speaker; the platform choice moves on.
std::string FindPcSpeakerDevice()
{
    return {};
}

std::unique_ptr<ToneDevice> MakeEvdevToneDevice(const std::string&)
{
    return nullptr;
}

#endif
