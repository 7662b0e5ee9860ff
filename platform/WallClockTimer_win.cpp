#include "WallClockTimer.h"

#include <QTimer>
#include <QWinEventNotifier>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace platform {

namespace {

// 100-nanosecond steps from 1601-01-01 to 1970-01-01, both UTC.
constexpr std::int64_t kFileTimeOf1970 = 116'444'736'000'000'000LL;

// Told of a set clock, a new zone and a resume. Broadcasts reach top-level
// windows only (not Qt's message-only window), so the timer keeps a hidden
// one of its own that is never shown.
class ClockWatchWindow
{
public:
    explicit ClockWatchWindow(std::function<void()> changed) : changed_(std::move(changed))
    {
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        static const ATOM windowClass = [instance] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &ClockWatchWindow::Procedure;
            wc.hInstance = instance;
            wc.lpszClassName = L"TiriloClockWatch";
            return ::RegisterClassW(&wc);
        }();
        if (windowClass == 0) {
            return;
        }
        window_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, MAKEINTATOM(windowClass), L"", WS_POPUP, 0,
                                    0, 0, 0, nullptr, nullptr, instance, nullptr);
        if (window_ != nullptr) {
            ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        }
    }
    ~ClockWatchWindow()
    {
        if (window_ != nullptr) {
            ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            ::DestroyWindow(window_);
        }
    }
    ClockWatchWindow(const ClockWatchWindow&) = delete;
    ClockWatchWindow& operator=(const ClockWatchWindow&) = delete;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        const bool resumed = message == WM_POWERBROADCAST && (wParam == PBT_APMRESUMEAUTOMATIC ||
                                                              wParam == PBT_APMRESUMESUSPEND);
        if (message == WM_TIMECHANGE || resumed) {
            auto* self =
                reinterpret_cast<ClockWatchWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
            if (self != nullptr) {
                self->changed_();
            }
            return message == WM_POWERBROADCAST ? TRUE : 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    std::function<void()> changed_;
    HWND window_ = nullptr;
};

// A waitable timer with an absolute due time: Windows moves it with the
// system's clock and lets it fire at a resume when its time passed in sleep.
class WaitableWallClockTimer final : public WallClockTimer
{
public:
    WaitableWallClockTimer()
        : timer_(::CreateWaitableTimerW(nullptr, FALSE, nullptr)),
          watch_([this] {
              // Sent from inside the system's dispatch: handled from the loop.
              QMetaObject::invokeMethod(
                  this,
                  [this] {
                      Disarm();
                      emit ClockChanged();
                  },
                  Qt::QueuedConnection);
          })
    {
        fallback_.setSingleShot(true);
        fallback_.setTimerType(Qt::PreciseTimer);
        connect(&fallback_, &QTimer::timeout, this, [this] { Due(); });
        if (timer_ != nullptr) {
            notifier_ = std::make_unique<QWinEventNotifier>(timer_);
            connect(notifier_.get(), &QWinEventNotifier::activated, this, [this] { Due(); });
        }
    }
    ~WaitableWallClockTimer() override
    {
        notifier_.reset();
        if (timer_ != nullptr) {
            ::CancelWaitableTimer(timer_);
            ::CloseHandle(timer_);
        }
    }
    WaitableWallClockTimer(const WaitableWallClockTimer&) = delete;
    WaitableWallClockTimer& operator=(const WaitableWallClockTimer&) = delete;

    void ArmAt(std::int64_t epochMs) override
    {
        target_ = epochMs;
        armed_ = true;
        Aim();
    }

    void Disarm() override
    {
        armed_ = false;
        fallback_.stop();
        if (timer_ != nullptr) {
            ::CancelWaitableTimer(timer_);
        }
    }

private:
    void Aim()
    {
        LARGE_INTEGER due;
        // Positive: an absolute time of the system's clock. One already passed
        // fires at once, and the signal reaches the loop afterwards.
        due.QuadPart = std::max<std::int64_t>(target_, 1) * 10'000 + kFileTimeOf1970;
        if (timer_ != nullptr && ::SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
            return;
        }
        // No timer to be had: Qt's, which measures the span anew each time.
        fallback_.start(std::chrono::milliseconds(
            std::clamp<std::int64_t>(target_ - WallClockNowMs(), 0, 60'000)));
    }

    void Due()
    {
        if (!armed_) {
            return;
        }
        // The timer's tick is coarser than a millisecond: never early.
        if (WallClockNowMs() < target_) {
            Aim();
            return;
        }
        armed_ = false;
        emit Expired();
    }

    HANDLE timer_;
    std::unique_ptr<QWinEventNotifier> notifier_;
    QTimer fallback_;
    ClockWatchWindow watch_;
    std::int64_t target_ = 0;
    bool armed_ = false;
};

} // namespace

std::unique_ptr<WallClockTimer> MakeWallClockTimer(const std::string& /*zoneFile*/)
{
    return std::make_unique<WaitableWallClockTimer>();
}

} // namespace platform
