// What the X test programs share: the screen $DISPLAY names, atoms by name and 32-bit client
// messages.
#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace pellory::test {

struct XDisplay {
    xcb_connection_t* connection = nullptr; // null when $DISPLAY cannot be reached
    xcb_screen_t* screen = nullptr;
    int screenNumber = 0;
};

// Connects to $DISPLAY and finds the screen it names.
inline XDisplay connectDisplay() {
    XDisplay display;
    xcb_connection_t* c = xcb_connect(nullptr, &display.screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return display;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < display.screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    if (it.rem == 0) {
        xcb_disconnect(c);
        return display;
    }
    display.connection = c;
    display.screen = it.data;
    return display;
}

// The atom of that name, made if the server has none yet; XCB_ATOM_NONE on an error.
inline xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

// Sends DESTINATION a client message of TYPE about WINDOW, in 32-bit format. With
// XCB_EVENT_MASK_NO_EVENT it goes to the client that made DESTINATION; with a mask, to the
// clients that select those events on it.
inline void sendClientMessage(xcb_connection_t* c, xcb_window_t destination, uint32_t mask,
                              xcb_window_t window, xcb_atom_t type,
                              const std::array<uint32_t, 5>& data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    xcb_send_event(c, 0, destination, mask, reinterpret_cast<const char*>(&message));
}

} // namespace pellory::test
