#include "FrontRequest.h"

namespace platform {

// Where no local socket of this kind exists, the running copy is not asked:
// the refused copy's own message says that the program runs.
FrontRequests::FrontRequests() = default;
FrontRequests::~FrontRequests() = default;

bool FrontRequests::Listen(const std::string&, const std::string&, std::function<void()>)
{
    return false;
}

std::string FrontRequests::Path() const
{
    return {};
}

bool RequestFront(const std::vector<std::string>&, const std::string&)
{
    return false;
}

} // namespace platform
