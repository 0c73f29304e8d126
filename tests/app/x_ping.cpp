// Waits until a window's client has handled every X event sent to it before now: it sends the
// window a _NET_WM_PING and waits for the answer, which the client gives only once it has
// processed what came before (typed keys among them). Exits 0 on the answer, 1 after the
// time-out. Runs on a screen without a window manager: it takes the root's substructure
// redirection for as long as it waits, since the answer goes to the root window.
// Usage: x_ping WINDOW_ID [SECONDS]
#include "x_client.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <poll.h>

using pellory::test::atom;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: x_ping WINDOW_ID [SECONDS]\n");
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    const pellory::test::XDisplay display = pellory::test::connectDisplay();
    xcb_connection_t* c = display.connection;
    if (!c)
        return 1;
    const xcb_window_t root = display.screen->root;
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");

    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask));
    if (error) {
        std::fprintf(stderr, "x_ping: another client redirects the root window\n");
        return 1;
    }
    const auto stamp = static_cast<uint32_t>(std::time(nullptr)) & 0x7fffffff;
    pellory::test::sendClientMessage(c, window, XCB_EVENT_MASK_NO_EVENT, window, protocols,
                                     {ping, stamp, window, 0, 0});
    xcb_flush(c);

    const std::time_t deadline = std::time(nullptr) + seconds;
    while (std::time(nullptr) < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const bool answer =
                (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
                reinterpret_cast<xcb_client_message_event_t*>(event)->data.data32[0] == ping &&
                reinterpret_cast<xcb_client_message_event_t*>(event)->data.data32[1] == stamp;
            std::free(event);
            if (answer)
                return 0;
        }
        if (xcb_connection_has_error(c))
            return 1;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, 100);
    }
    return 1;
}
