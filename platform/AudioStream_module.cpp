// The calls of AudioStream.h and AudioOutputs.h, answered by the sound
// back-end module (AudioBackend.h). ConnectAudioServer, the first of them at
// the start, loads the module on a thread of its own and has it connect;
// any other call waits until the module is loaded. Where it cannot be found
// or loaded (the server's client library missing, say), there is no sound
// server: no outputs, and every stream is refused.

#include "AudioBackend.h"
#include "AudioOutputs.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace platform {
namespace {

// The folder of the running program, from the kernel's own link.
std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return {};
    }
    const std::string exe(path, std::size_t(n));
    return exe.substr(0, exe.rfind('/'));
}

const AudioBackend* Load()
{
    // Beside the program as built or installed, else where it is installed.
    const std::string name = "/libtirilo-pulse.so";
    for (const std::string& folder :
         {ProgramFolder() + "/" TIRILO_MODULE_RELDIR, std::string(TIRILO_MODULE_DIR)}) {
        void* module = ::dlopen((folder + name).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            continue;
        }
        // Never closed: its thread and its streams live as long as the program.
        const auto entry =
            reinterpret_cast<TiriloAudioBackendEntry>(::dlsym(module, TIRILO_AUDIO_BACKEND_ENTRY));
        const AudioBackend* backend = entry != nullptr ? entry() : nullptr;
        if (backend != nullptr && backend->version == AudioBackend::Version) {
            return backend;
        }
        std::fprintf(stderr, "tirilo: the sound module %s%s does not fit this program\n",
                     folder.c_str(), name.c_str());
        return nullptr;
    }
    std::fprintf(stderr, "tirilo: no sound module: %s\n", ::dlerror());
    return nullptr;
}

std::once_flag loaded;
const AudioBackend* backend = nullptr;

// The module, loaded by the first caller; the others wait for it.
const AudioBackend* Backend()
{
    std::call_once(loaded, [] { backend = Load(); });
    return backend;
}

// The thread that loads the module at the start; joined at the end, should
// the program end before it has.
struct Loader
{
    std::thread thread;
    ~Loader()
    {
        if (thread.joinable()) {
            thread.join();
        }
    }
};

} // namespace

bool AudioFormatPlayable(const QAudioFormat& format)
{
    const AudioBackend* b = Backend();
    return b != nullptr && b->formatPlayable(format);
}

std::unique_ptr<AudioStream> PlayAudio(const QAudioFormat& format, AudioSource source,
                                       AudioEndNotice onEnd, int latencyMs)
{
    const AudioBackend* b = Backend();
    return b != nullptr ? b->play(format, std::move(source), std::move(onEnd), latencyMs)
                        : nullptr;
}

bool AudioServerReachable()
{
    const AudioBackend* b = Backend();
    return b != nullptr && b->serverReachable();
}

void ConnectAudioServer()
{
    static Loader loader;
    static std::once_flag started;
    std::call_once(started, [] {
        loader.thread = std::thread([] {
            if (const AudioBackend* b = Backend()) {
                b->connectServer();
            }
        });
    });
}

int CountAudioOutputs()
{
    const AudioBackend* b = Backend();
    return b != nullptr ? b->countOutputs() : 0;
}

} // namespace platform
