// The pointer held with ClipCursor. Windows drops a clip whenever another
// window takes the foreground, and honours it only for the foreground
// window's desktop: so the owner is brought to the foreground first, and
// both are taken back wherever the hold is re-asserted.

#include "PointerTrap.h"

#include <QWindow>

#include <windows.h>

namespace platform {

namespace {

HWND Handle(const QWindow* window)
{
    return window == nullptr ? nullptr : reinterpret_cast<HWND>(window->winId());
}

// Windows keeps a background process from taking the foreground. The
// documented exception used here: a thread attached to the input of the
// thread that owns the foreground window shares its input state, and so may
// hand the foreground on.
void BringToForeground(HWND window)
{
    if (window == nullptr || GetForegroundWindow() == window) {
        return;
    }
    if (IsIconic(window)) {
        ShowWindow(window, SW_RESTORE);
    }
    if (SetForegroundWindow(window) && GetForegroundWindow() == window) {
        return;
    }
    const DWORD own = GetCurrentThreadId();
    const DWORD front = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    const bool attached = front != 0 && front != own && AttachThreadInput(front, own, TRUE);
    BringWindowToTop(window);
    SetForegroundWindow(window);
    SetActiveWindow(window);
    SetFocus(window);
    if (attached) {
        AttachThreadInput(front, own, FALSE);
    }
}

class ClipCursorTrap final : public PointerTrap
{
public:
    ~ClipCursorTrap() override { Release(); }

    QPoint ScreenPoint(const QWindow* window, const QPoint& inWindow) const override
    {
        // The desktop's pixels: the window's own, scaled by its ratio.
        const qreal ratio = window->devicePixelRatio();
        POINT p{LONG(qRound(inWindow.x() * ratio)), LONG(qRound(inWindow.y() * ratio))};
        if (!ClientToScreen(Handle(window), &p)) {
            return PointerTrap::ScreenPoint(window, inWindow);
        }
        return {int(p.x), int(p.y)};
    }

    QPoint Position() const override
    {
        POINT p{};
        GetCursorPos(&p);
        return {int(p.x), int(p.y)};
    }

    void MoveTo(const QPoint& screenPos) override { SetCursorPos(screenPos.x(), screenPos.y()); }

    void Confine(const QRect& screenRect, QWindow* owner) override
    {
        held_ = true;
        rect_ = screenRect;
        owner_ = Handle(owner);
        Apply();
    }

    void Release() override
    {
        if (held_) {
            held_ = false;
            ClipCursor(nullptr);
        }
    }

    void Reassert() override
    {
        if (held_) {
            Apply();
        }
    }

private:
    void Apply()
    {
        BringToForeground(owner_);
        // ClipCursor's rectangle excludes its right and bottom edges.
        const RECT clip{rect_.left(), rect_.top(), rect_.right() + 1, rect_.bottom() + 1};
        ClipCursor(&clip);
    }

    bool held_ = false;
    QRect rect_;
    HWND owner_ = nullptr;
};

} // namespace

std::unique_ptr<PointerTrap> MakeWindowsPointerTrap()
{
    return std::make_unique<ClipCursorTrap>();
}

} // namespace platform
