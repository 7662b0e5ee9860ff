#pragma once
// A later copy, refused because one runs already, asks the running copy to
// come to the front: the user started the program again to get to it.
//
// The request is one byte over a local socket "<name>.socket" beside the
// running copy's lock. Only a process of the same user is heard, nothing but
// that byte is ever read, and the listening socket waits in the event loop
// without waking the program while nobody calls.

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace platform {

class FrontRequests
{
public:
    FrontRequests();
    ~FrontRequests();
    FrontRequests(const FrontRequests&) = delete;
    FrontRequests& operator=(const FrontRequests&) = delete;

    // Listens at "<folder>/<name>.socket" (a socket left there by a copy
    // that ended is replaced: the caller holds the lock beside it) and calls
    // onRequest for each request. False where no socket could be made there.
    bool Listen(const std::string& folder, const std::string& name,
                std::function<void()> onRequest);

    // The socket's path ("" while not listening).
    std::string Path() const;

private:
    void take();
    void hear(int caller);

    int listening_ = -1;
    std::string path_;
    QObject owner_; // of the notifiers and timers of the socket and its callers
    std::function<void()> onRequest_;
    int open_ = 0; // connections not yet done with
};

// Asks the copy listening in the first of the folders that has one. Never
// waits: a copy that cannot take the request at once is not asked. True when
// the request went out.
bool RequestFront(const std::vector<std::string>& folders, const std::string& name);

} // namespace platform
