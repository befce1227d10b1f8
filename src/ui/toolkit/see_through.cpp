/*
 * Settles the see-through question in steps, each of which can end it: a stored override, then the
 * Qt platform name, then a query to the X server. Only the last step costs round trips, two of
 * them: one turns the selection name into an atom, the other asks for its owner. The override is
 * plain shared state without a lock, so it belongs to one thread.
 */
#include "ui/toolkit/see_through.h"

#include <QGuiApplication>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Empty means the desktop is asked; a stored false counts as an answer too.
std::optional<bool> overridden;  // UI thread

}  // namespace

bool CompositorRunning(xcb_connection_t* connection, int screen) {
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        return false;
    }
    // A compositing manager announces itself by owning the selection _NET_WM_CM_S<screen>.
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    const xcb_intern_atom_cookie_t atomCookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str());
    // xcb hands out replies allocated with malloc, so the caller must release them with free.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, atomCookie, nullptr), &std::free);
    if (!atom) {
        return false;
    }
    const xcb_get_selection_owner_cookie_t ownerCookie = xcb_get_selection_owner(connection, atom->atom);
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, ownerCookie, nullptr), &std::free);
    return owner && owner->owner != XCB_NONE;
}

int ScreenOfDisplayName(const char* display) {
    if (display == nullptr) {
        return 0;
    }
    // The dot is searched for only after the last colon, since host names hold dots too:
    // "a.b:10.1" gives 1, while "a.b:10" gives 0.
    const char* colon = std::strrchr(display, ':');
    const char* dot = colon != nullptr ? std::strchr(colon, '.') : nullptr;
    if (dot == nullptr || dot[1] < '0' || dot[1] > '9') {
        return 0;
    }
    return std::atoi(dot + 1);
}

bool WindowsCanBeSeeThrough() {
    if (overridden) {
        return *overridden;
    }
    // Wayland composites every window; the offscreen platform keeps the transparency in its pictures.
    if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return true;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) {
        return true;
    }
    return CompositorRunning(x11->connection(), ScreenOfDisplayName(std::getenv("DISPLAY")));
}

void OverrideSeeThroughWindows(std::optional<bool> answer) {
    overridden = answer;
}
