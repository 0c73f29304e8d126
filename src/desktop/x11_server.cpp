/*
 * Asks the X server directly, over the toolkit's own xcb connection, with each question a blocking
 * round trip. Without an X11 connection (no QGuiApplication, or another platform plugin), the
 * questions answer true and the activation is skipped.
 */
#include "desktop/x11_server.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace pellory::desktop {

namespace {
// Null unless a QGuiApplication runs on the X11 platform.
xcb_connection_t* x11Connection() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}
} // namespace

bool leftButtonHeldNow() {
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return true;
    // The pointer is queried against the first screen's root window.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return true;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
    if (!reply)
        return true;
    // Button 1's bit in the mask; the reply is allocated by xcb and must be freed by the caller.
    const bool held = (reply->mask & XCB_BUTTON_MASK_1) != 0;
    std::free(reply);
    return held;
}

bool x11WindowExists(std::uint32_t id) {
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return true;
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, id), &error);
    std::free(error);
    if (!reply)
        return false;
    std::free(reply);
    return true;
}

void x11Activate(std::uint32_t id, std::uint32_t timestamp) {
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    static const char kName[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr);
    if (!screen || !atom) {
        std::free(atom);
        return;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = atom->atom;
    message.data.data32[0] = 1; // from an application
    message.data.data32[1] = timestamp;
    std::free(atom);
    // Sent to the root window with both substructure masks, which is how EWMH asks for client
    // messages to the window manager.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    // Flushed, so the request leaves now rather than with the next one.
    xcb_flush(connection);
}

} // namespace pellory::desktop
