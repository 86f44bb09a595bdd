/*
 * Puts small questions to the X server over xcb and reduces each reply to a plain value, freeing
 * the reply before returning. The result of ServerNamesClientProcesses is the kind of answer
 * ProcessOfWindow takes as askServer. Property reads come in two halves: AskCardinal only sends,
 * and CardinalValue waits for the cookie's reply, so a caller can send several questions before
 * its first wait.
 */
#include "platform/linux/X11Windows.h"

#include <xcb/res.h>

#include <cstdlib>
#include <cstring>

namespace kestrava {

bool ServerNamesClientProcesses(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_res_id);
    // Sending a request of an absent extension makes xcb shut the connection down, so presence is
    // checked first.
    if (!extension || !extension->present) return false;
    xcb_res_query_version_reply_t* version =
        xcb_res_query_version_reply(connection, xcb_res_query_version(connection, 1, 2), nullptr);
    // 1.2 and 2.0 pass, 1.1 does not; a failed query leaves version null and counts as too old.
    const bool enough = version && (version->server_major > 1 ||
                                    (version->server_major == 1 && version->server_minor >= 2));
    std::free(version);
    return enough;
}

// Both questions go out together, so a window without X-Resource's answer costs no extra round trip.
uint32_t ProcessOfWindow(xcb_ewmh_connection_t* ewmh, bool askServer, xcb_window_t window) {
    xcb_connection_t* connection = ewmh->connection;
    const xcb_get_property_cookie_t wmPid = xcb_ewmh_get_wm_pid(ewmh, window);
    if (askServer) {
        const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        xcb_res_query_client_ids_reply_t* reply =
            xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &spec), nullptr);
        uint32_t pid = 0;
        if (reply) {
            for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem > 0 && pid == 0;
                 xcb_res_client_id_value_next(&it)) {
                // The value is read only when the entry is of the PID kind and holds at least one
                // 32-bit word.
                if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                    xcb_res_client_id_value_value_length(it.data) >= 1)
                    pid = *xcb_res_client_id_value_value(it.data);
            }
            std::free(reply);
        }
        if (pid != 0) {
            // The property reply is still on its way; without this it would stay queued in the
            // connection unclaimed.
            xcb_discard_reply(connection, wmPid.sequence);
            return pid;
        }
    }
    uint32_t pid = 0;
    if (!xcb_ewmh_get_wm_pid_reply(ewmh, wmPid, &pid, nullptr)) return 0;
    return pid;
}

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    // The 0 for only_if_exists makes the server create an unknown atom, so XCB_ATOM_NONE means the
    // request failed.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply) atom = reply->atom;
    std::free(reply);
    return atom;
}

xcb_get_property_cookie_t AskCardinal(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    // Offset and length count 32-bit units: 0 and 1 fetch at most the first four bytes.
    return xcb_get_property(connection, 0, window, property, XCB_ATOM_CARDINAL, 0, 1);
}

std::optional<uint32_t> CardinalValue(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::optional<uint32_t> value;
    // A missing property still gets a reply, with type None, and fails the type test here.
    if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32 &&
        xcb_get_property_value_length(reply) >= 4) {
        uint32_t first = 0;
        std::memcpy(&first, xcb_get_property_value(reply), sizeof(first));
        value = first;
    }
    std::free(reply);
    return value;
}

}  // namespace kestrava
