// A notification area of the test's own: it owns the screen's system-tray selection, docks each
// icon that asks (XEmbed) into a small panel at the bottom-right corner and prints one line per
// event ("ready", "docked 0x…", "gone 0x…"), so that a test waits for the dock itself. Ending the
// process takes the area away; the icons go back to the root window through the save-set.
#include "x_client.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using pellory::test::atom;
using pellory::test::sendClientMessage;

// Each docked icon gets one cell of 24 pixels; the panel is four cells wide, so at most four icons
// fit at once.
constexpr int kCell = 24;
constexpr int kIcon = 22;
// Opcode 0 in data32[1] of a _NET_SYSTEM_TRAY_OPCODE message is the dock request of the system
// tray protocol; 0 as an _XEMBED message number is EMBEDDED_NOTIFY.
constexpr uint32_t kRequestDock = 0;
constexpr uint32_t kEmbeddedNotify = 0;

void say(const char* what, xcb_window_t window = XCB_WINDOW_NONE) {
    if (window == XCB_WINDOW_NONE)
        std::printf("%s\n", what);
    else
        std::printf("%s 0x%x\n", what, window);
    // Flushed at once so that a test reading a pipe sees each line when the event happens.
    std::fflush(stdout);
}

} // namespace

int main() {
    const pellory::test::XDisplay display = pellory::test::connectDisplay();
    xcb_connection_t* c = display.connection;
    if (!c) {
        std::fprintf(stderr, "test_tray: no X display\n");
        return 1;
    }
    xcb_screen_t* screen = display.screen;

    const xcb_atom_t selection =
        atom(c, "_NET_SYSTEM_TRAY_S" + std::to_string(display.screenNumber));
    const xcb_atom_t manager = atom(c, "MANAGER");
    const xcb_atom_t opcode = atom(c, "_NET_SYSTEM_TRAY_OPCODE");
    const xcb_atom_t xembed = atom(c, "_XEMBED");

    // Room for a few icons; override-redirect keeps the window manager from framing it.
    const int width = 4 * kCell;
    const xcb_window_t panel = xcb_generate_id(c);
    // The values follow the bit order of the mask: background, override-redirect, then events.
    // SubstructureNotify here brings DestroyNotify and ReparentNotify for docked children.
    const uint32_t values[] = {screen->black_pixel, 1,
                               XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, panel, screen->root,
                      static_cast<int16_t>(screen->width_in_pixels - width),
                      static_cast<int16_t>(screen->height_in_pixels - kCell), width, kCell, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, panel);

    // Setting the owner fails without an error, so the owner is read back to learn whether this
    // panel got it.
    xcb_set_selection_owner(c, panel, selection, XCB_CURRENT_TIME);
    auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owns = owner && owner->owner == panel;
    std::free(owner);
    if (!owns) {
        std::fprintf(stderr, "test_tray: another notification area owns the selection\n");
        return 1;
    }
    // The MANAGER broadcast on the root tells icons that are already waiting that a tray now
    // exists.
    sendClientMessage(c, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, screen->root, manager,
                      {XCB_CURRENT_TIME, selection, panel, 0, 0});
    xcb_flush(c);
    say("ready");

    std::vector<xcb_window_t> slots(4, XCB_WINDOW_NONE);
    // Clears the slot holding the window and reports it; a window that was never docked prints
    // nothing.
    const auto leave = [&](xcb_window_t window) {
        for (auto& slot : slots)
            if (slot == window) {
                slot = XCB_WINDOW_NONE;
                say("gone", window);
            }
    };
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        // Masking with 0x7f drops the sent-event bit, so client messages delivered through
        // SendEvent still match.
        switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type != opcode || message->data.data32[1] != kRequestDock)
                break;
            const xcb_window_t icon = message->data.data32[2];
            // An icon that asks again keeps its place.
            size_t slot = 0;
            // First the icon's own slot is sought, then the first free one. With slots [A, none,
            // B, none], B stays in 2, and a new icon C goes to 1.
            while (slot < slots.size() && slots[slot] != icon)
                ++slot;
            if (slot == slots.size())
                slot = 0;
            while (slot < slots.size() && slots[slot] != XCB_WINDOW_NONE && slots[slot] != icon)
                ++slot;
            if (slot == slots.size()) {
                say("full", icon);
                break;
            }
            slots[slot] = icon;
            const uint32_t listen[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
            // StructureNotify on the icon also reports its destruction, so the icon and the panel
            // may each bring a DestroyNotify. The second one finds no slot and prints nothing.
            xcb_change_window_attributes(c, icon, XCB_CW_EVENT_MASK, listen);
            // Through the save-set, the server moves the icon back to the root when this client's
            // connection ends.
            xcb_change_save_set(c, XCB_SET_MODE_INSERT, icon);
            // Centres the icon in its cell: slot 2 gives x = 2·24 + (24−22)/2 = 49.
            const int16_t x = static_cast<int16_t>(slot * kCell + (kCell - kIcon) / 2);
            xcb_reparent_window(c, icon, panel, x, (kCell - kIcon) / 2);
            const uint32_t size[] = {kIcon, kIcon};
            xcb_configure_window(c, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
            xcb_map_window(c, icon);
            // data32[3] names the panel as the embedder of the icon.
            sendClientMessage(c, icon, XCB_EVENT_MASK_NO_EVENT, icon, xembed,
                              {XCB_CURRENT_TIME, kEmbeddedNotify, 0, panel, 0});
            xcb_flush(c);
            say("docked", icon);
            break;
        }
        case XCB_DESTROY_NOTIFY:
            leave(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
            break;
        case XCB_REPARENT_NOTIFY: {
            const auto* moved = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
            // A reparent into the panel is this program's own; any other parent means the icon has
            // left.
            if (moved->parent != panel)
                leave(moved->window);
            break;
        }
        case XCB_SELECTION_CLEAR:
            say("replaced");
            // Another client took the selection; exiting hands the icons back through the
            // save-set.
            return 0;
        default:
            break;
        }
        // Reached after every break, including the early ones in the dock request.
        std::free(event);
    }
    return 0;
}
