// One copy per user session: a named mutex in the session's own namespace,
// with the user's security identifier in its name, so that neither another
// session nor another user's copy counts. The system drops the mutex with
// the last handle to it, when the process ends in whatever way.

#include "InstanceGuard.h"

#include <windows.h>

#include <sddl.h>

namespace platform {

namespace {

std::wstring UserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    std::wstring sid;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        LPWSTR text = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
            sid = text;
            LocalFree(text);
        }
    }
    CloseHandle(token);
    return sid;
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

} // namespace

InstanceGuard::InstanceGuard(std::string name, std::string fallbackFolder)
    : name_(std::move(name)), folders_{std::move(fallbackFolder)}
{
}

InstanceGuard::~InstanceGuard()
{
    if (handle_ != nullptr) {
        CloseHandle(static_cast<HANDLE>(handle_));
    }
}

InstanceGuard::Outcome InstanceGuard::Acquire()
{
    if (handle_ != nullptr) {
        return Outcome::Acquired;
    }
    const std::wstring sid = UserSid();
    if (sid.empty()) {
        return Outcome::Unavailable;
    }
    const std::wstring mutexName = L"Local\\" + Wide(name_) + L"-" + sid;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
    const DWORD error = GetLastError();
    if (mutex == nullptr) {
        // Another's object of that name, not opened for us: held all the same.
        return error == ERROR_ACCESS_DENIED ? Outcome::HeldByOther : Outcome::Unavailable;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return Outcome::HeldByOther;
    }
    handle_ = mutex;
    return Outcome::Acquired;
}

} // namespace platform
