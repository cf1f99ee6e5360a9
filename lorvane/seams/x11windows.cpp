/*
 * Finds another program's window by its title over a short-lived xcb connection and asks it to
 * close. Both public functions connect, look up the atoms and walk the window tree of each screen.
 * Closing then subscribes to the window's structure events, sends the request and waits for the
 * window to go. The connection is passed down as a raw pointer and owned by the public function,
 * so it is closed on each return path.
 */
#include "seams/desktop.h"

#include <QDeadlineTimer>
#include <QtGlobal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

// xcb allocates replies and events with malloc, so they are released with free rather than delete.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> reply(T *raw)
{
    return Reply<T>(raw, &std::free);
}

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    // The 0 is only_if_exists: an unknown name is created on the server, so no atom comes back
    // only when the request itself fails.
    auto r = reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

struct Atoms {
    xcb_atom_t netWmName, utf8String, wmProtocols, wmDeleteWindow;
};

// The title of a window: _NET_WM_NAME, else WM_NAME; nothing when it has neither.
std::optional<QString> windowTitle(xcb_connection_t *c, xcb_window_t window, const Atoms &atoms)
{
    for (const xcb_atom_t property : {atoms.netWmName, xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        // The length counts units of 4 bytes, so up to 16384 bytes of a title are read; a longer
        // one is cut there and would not compare equal.
        auto r = reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr));
        // A property the window does not have still gets a reply, with type None; no reply at all
        // means the request failed, for example because the window has just gone.
        if (!r || r->type == XCB_ATOM_NONE)
            continue;
        const char *data = static_cast<const char *>(xcb_get_property_value(r.get()));
        const int length = xcb_get_property_value_length(r.get());
        // The type stored with the property decides the decoding, not its name, so a WM_NAME
        // written as UTF-8 is read correctly too.
        return r->type == atoms.utf8String ? QString::fromUtf8(data, length) : QString::fromLatin1(data, length);
    }
    return std::nullopt;
}

std::vector<xcb_window_t> childrenOf(xcb_connection_t *c, xcb_window_t window)
{
    auto r = reply(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    // Windows can vanish during the walk; such a one simply counts as having no children.
    if (!r)
        return {};
    const xcb_window_t *children = xcb_query_tree_children(r.get());
    // Copied, because the children lie inside the reply, which is freed on return.
    return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(r.get()));
}

// Top-level windows are the root's children; under a reparenting window
// manager the program's window is one level further down, in its frame.
std::optional<xcb_window_t> findTopLevel(xcb_connection_t *c, const QString &title, const Atoms &atoms)
{
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
        for (const xcb_window_t top : childrenOf(c, it.data->root)) {
            // A window without a title gives no value, which is unequal to any string, so it does
            // not match even an empty title.
            if (windowTitle(c, top, atoms) == title)
                return top;
        }
        // A second pass, so that on one screen a match directly under the root wins over one
        // inside a frame.
        for (const xcb_window_t top : childrenOf(c, it.data->root)) {
            for (const xcb_window_t inner : childrenOf(c, top)) {
                if (windowTitle(c, inner, atoms) == title)
                    return inner;
            }
        }
    }
    return std::nullopt;
}

void sendDeleteWindow(xcb_connection_t *c, xcb_window_t window, const Atoms &atoms)
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    // This type with the delete atom in the first data word is the ICCCM way to ask a window to
    // close; the program decides itself what to do, for example to ask about saving.
    event.type = atoms.wmProtocols;
    event.data.data32[0] = atoms.wmDeleteWindow;
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    // xcb buffers requests; without the flush this one and the event mask set before it could stay
    // unsent during the wait.
    xcb_flush(c);
}

// Waits for the window to be unmapped or destroyed, or for the deadline.
bool waitUntilGone(xcb_connection_t *c, xcb_window_t window, QDeadlineTimer deadline)
{
    pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
    while (!xcb_connection_has_error(c)) {
        // The queue is emptied before poll(), because xcb may already have read events off the
        // socket, and poll() would not report those.
        while (auto event = reply(xcb_poll_for_event(c))) {
            // The top bit only marks events sent by another client: 0x92 becomes 0x12, the code of
            // UnmapNotify.
            const uint8_t type = event->response_type & 0x7f;
            if (type == 0) // an error: the window no longer exists
                return true;
            if ((type == XCB_UNMAP_NOTIFY
                 && reinterpret_cast<xcb_unmap_notify_event_t *>(event.get())->window == window)
                || (type == XCB_DESTROY_NOTIFY
                    && reinterpret_cast<xcb_destroy_notify_event_t *>(event.get())->window == window))
                return true;
        }
        const qint64 remaining = deadline.remainingTime();
        // Each round waits only for the time still left, so unrelated events do not prolong the
        // deadline. poll() gives 0 on timeout and a negative value on failure.
        if (remaining == 0 || poll(&fd, 1, int(remaining)) <= 0)
            return false;
    }
    return true; // the server went away, and the window with it
}

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// A connection to the X server of $DISPLAY, or none.
Connection connectX11()
{
    Connection connection(nullptr, &xcb_disconnect);
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        // xcb_connect() returns an object even on failure, so the error is asked for separately,
        // and reset() releases that object as well.
        connection.reset(xcb_connect(nullptr, nullptr));
        if (xcb_connection_has_error(connection.get()))
            connection.reset();
    }
    return connection;
}

Atoms atomsOf(xcb_connection_t *c)
{
    return {internAtom(c, "_NET_WM_NAME"), internAtom(c, "UTF8_STRING"), internAtom(c, "WM_PROTOCOLS"),
            internAtom(c, "WM_DELETE_WINDOW")};
}

} // namespace

bool x11WindowExists(const QString &title)
{
    const Connection connection = connectX11();
    return connection && findTopLevel(connection.get(), title, atomsOf(connection.get())).has_value();
}

bool closeX11WindowByTitle(const QString &title, int timeoutMs)
{
    // Started before connecting, so the connection and the search use up part of the time.
    const QDeadlineTimer deadline(timeoutMs);
    const Connection connection = connectX11();
    if (!connection)
        return false;
    xcb_connection_t *c = connection.get();
    const Atoms atoms = atomsOf(c);
    const std::optional<xcb_window_t> window = findTopLevel(c, title, atoms);
    if (!window)
        return false;
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Must come before the request to close: a window that went away at once would otherwise send
    // no event here, and the wait would miss it.
    xcb_change_window_attributes(c, *window, XCB_CW_EVENT_MASK, &mask);
    sendDeleteWindow(c, *window, atoms);
    waitUntilGone(c, *window, deadline);
    // True says that the window was found and asked to close, even when the wait ran out with it
    // still open.
    return true;
}
