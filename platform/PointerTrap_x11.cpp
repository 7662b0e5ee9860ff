#include "PointerTrap.h"

#include <QGuiApplication>
#include <QObject>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform {

namespace {

// Confinement on X11 is an active pointer grab with a confine-to window: the
// server then keeps every motion, relative or warped, inside that window. The
// grab is made on Qt's own connection with owner_events set, so pointer
// events over the program's own windows still reach them as usual and its
// buttons stay clickable; everything outside goes to the invisible fence.
class X11PointerTrap final : public PointerTrap
{
public:
    explicit X11PointerTrap(xcb_connection_t* connection) : conn_(connection)
    {
        const xcb_setup_t* setup = xcb_get_setup(conn_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
    }
    ~X11PointerTrap() override { Release(); }

    // The server's own view of the window: its inside's origin translated
    // to the root window, plus the point in the server's pixels.
    QPoint ScreenPoint(const QWindow* window, const QPoint& inWindow) const override
    {
        const qreal scale = window->devicePixelRatio();
        const QPoint scaled(qRound(inWindow.x() * scale), qRound(inWindow.y() * scale));
        if (window->handle() != nullptr) {
            auto cookie = xcb_translate_coordinates(
                conn_, static_cast<xcb_window_t>(window->winId()), root_, 0, 0);
            xcb_translate_coordinates_reply_t* reply =
                xcb_translate_coordinates_reply(conn_, cookie, nullptr);
            if (reply != nullptr) {
                const QPoint origin(reply->dst_x, reply->dst_y);
                std::free(reply);
                return origin + scaled;
            }
        }
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        return QPoint(qRound(origin.x() * scale), qRound(origin.y() * scale)) + scaled;
    }

    QPoint Position() const override
    {
        xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(conn_, xcb_query_pointer(conn_, root_), nullptr);
        if (reply == nullptr) {
            return {};
        }
        const QPoint at(reply->root_x, reply->root_y);
        std::free(reply);
        return at;
    }

    void MoveTo(const QPoint& screenPos) override
    {
        xcb_warp_pointer(conn_, XCB_NONE, root_, 0, 0, 0, 0,
                         static_cast<std::int16_t>(screenPos.x()),
                         static_cast<std::int16_t>(screenPos.y()));
        xcb_flush(conn_);
    }

    // The rectangle is in the server's pixels already, whatever the
    // program's scale.
    void Confine(const QRect& screenRect, QWindow*) override
    {
        Release();
        if (screenRect.width() <= 0 || screenRect.height() <= 0) {
            return;
        }
        fence_ = xcb_generate_id(conn_);
        const std::uint32_t mask = XCB_CW_OVERRIDE_REDIRECT;
        const std::uint32_t values[] = {1};
        // InputOnly: never drawn. It lies at the bottom of the stack so it
        // takes no click away from any window.
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, fence_, root_,
                          static_cast<std::int16_t>(screenRect.x()),
                          static_cast<std::int16_t>(screenRect.y()),
                          static_cast<std::uint16_t>(screenRect.width()),
                          static_cast<std::uint16_t>(screenRect.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, mask, values);
        const std::uint32_t below[] = {XCB_STACK_MODE_BELOW};
        xcb_configure_window(conn_, fence_, XCB_CONFIG_WINDOW_STACK_MODE, below);
        xcb_map_window(conn_, fence_);
        held_ = true;
        if (!grab()) {
            retryShortly(20);
        }
    }

    void Release() override
    {
        if (!held_) {
            return;
        }
        held_ = false;
        xcb_ungrab_pointer(conn_, XCB_CURRENT_TIME);
        xcb_destroy_window(conn_, fence_);
        fence_ = 0;
        xcb_flush(conn_);
    }

    void Reassert() override
    {
        if (held_) {
            grab();
        }
    }

private:
    // Another client may hold the pointer for a moment (a window manager
    // busy raising our window): try again soon rather than at the next tick.
    void retryShortly(int attemptsLeft)
    {
        QTimer::singleShot(50, &guard_, [this, attemptsLeft] {
            if (held_ && !grab() && attemptsLeft > 1) {
                retryShortly(attemptsLeft - 1);
            }
        });
    }

    bool grab()
    {
        const std::uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                     XCB_EVENT_MASK_POINTER_MOTION;
        auto cookie = xcb_grab_pointer(conn_, 1, fence_, events, XCB_GRAB_MODE_ASYNC,
                                       XCB_GRAB_MODE_ASYNC, fence_, XCB_NONE, XCB_CURRENT_TIME);
        xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(conn_, cookie, nullptr);
        const bool ok = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        return ok;
    }

    xcb_connection_t* conn_;
    xcb_window_t root_ = 0;
    xcb_window_t fence_ = 0;
    bool held_ = false;
    QObject guard_; // ends pending retries with the trap
};

} // namespace

std::unique_ptr<PointerTrap> MakeX11PointerTrap()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return nullptr;
    }
    return std::make_unique<X11PointerTrap>(x11->connection());
}

} // namespace platform
