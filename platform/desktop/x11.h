#pragma once
// The X server connection the toolkit holds, and the few requests several desktop services make
// on it: atoms, 32-bit properties, client messages to the window manager, and word of what the
// server reports.
#include <cstdint>
#include <functional>
#include <vector>
#include <xcb/xcb.h>

namespace plat::x11 {

// The toolkit's connection; nullptr where the program does not run on X11.
xcb_connection_t* connection();
xcb_window_t root(xcb_connection_t* c);

// An atom by name, asked of the server once for the connection's life.
xcb_atom_t atom(xcb_connection_t* c, const char* name);

// The 32-bit values of a window's property (at most count); empty when it has none.
std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                     xcb_atom_t type, std::uint32_t count);

// A client message about window to the root, as the window manager protocol asks for requests.
void sendToRoot(xcb_connection_t* c, xcb_window_t window, const char* type, std::uint32_t d0,
                std::uint32_t d1 = 0, std::uint32_t d2 = 0, std::uint32_t d3 = 0);

// Calls heard(event) for every event the server sends the program, before the toolkit handles
// it; for as long as the program runs. The root window's property changes are among them.
void listen(std::function<void(const xcb_generic_event_t*)> heard);

} // namespace plat::x11
