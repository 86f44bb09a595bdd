// A person's pointer and keyboard on a headless wlroots compositor (sway), for the Wayland
// end-to-end tests: `kestrava-wl-input --screen W H STEP...` with the steps
//   move X Y   pointer to (X, Y) on the screen       down / up   left button pressed / let go
//   key CODE   evdev key pressed and let go          keydown CODE / keyup CODE
//   token      prints an activation token, as a launcher gets one for the program it starts
// Keys go through a keyboard with the standard us/pc105 keymap, so a key code is the physical
// key the program sees. Exits 0 when the compositor took every step.

#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-input-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"

namespace {

constexpr uint32_t kLeftButton = 0x110;  // BTN_LEFT

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
    xdg_activation_v1* activation = nullptr;
};

void Announce(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat)
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        globals->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        globals->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
        globals->activation =
            static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}

void Vanish(void*, wl_registry*, uint32_t) {}

void TokenDone(void* data, xdg_activation_token_v1*, const char* token) {
    *static_cast<std::string*>(data) = token;
}

// A token from the compositor; empty when it gave none.
std::string ActivationToken(wl_display* display, xdg_activation_v1* activation) {
    std::string token;
    if (!activation) return token;
    static const xdg_activation_token_v1_listener listener{TokenDone};
    xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(activation);
    xdg_activation_token_v1_add_listener(request, &listener, &token);
    xdg_activation_token_v1_commit(request);
    wl_display_roundtrip(display);
    xdg_activation_token_v1_destroy(request);
    return token;
}

uint32_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// The us/pc105 keymap as text in a shared memory file, as the protocol wants it.
bool UploadKeymap(zwp_virtual_keyboard_v1* keyboard) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    bool sent = false;
    if (text) {
        const size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        if (fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size)) {
            zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                           static_cast<uint32_t>(size));
            sent = true;
        }
        if (fd >= 0) close(fd);
        std::free(text);
    }
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return sent;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || std::strcmp(argv[1], "--screen") != 0) {
        std::fprintf(stderr, "usage: kestrava-wl-input --screen W H STEP...\n");
        return 2;
    }
    const uint32_t width = static_cast<uint32_t>(std::atoi(argv[2]));
    const uint32_t height = static_cast<uint32_t>(std::atoi(argv[3]));
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "kestrava-wl-input: no Wayland display\n");
        return 1;
    }
    Globals globals;
    static const wl_registry_listener listener{Announce, Vanish};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &globals);
    wl_display_roundtrip(display);
    if (!globals.seat || !globals.pointers || !globals.keyboards) {
        std::fprintf(stderr, "kestrava-wl-input: the compositor offers no virtual pointer or keyboard\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat);
    zwp_virtual_keyboard_v1* keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.keyboards, globals.seat);
    if (!UploadKeymap(keyboard)) {
        std::fprintf(stderr, "kestrava-wl-input: no keymap\n");
        return 1;
    }
    wl_display_roundtrip(display);

    for (int i = 4; i < argc; ++i) {
        const std::string step = argv[i];
        auto number = [&]() -> uint32_t { return ++i < argc ? static_cast<uint32_t>(std::atoi(argv[i])) : 0; };
        if (step == "move") {
            const uint32_t x = number(), y = number();
            zwlr_virtual_pointer_v1_motion_absolute(pointer, NowMs(), x, y, width, height);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (step == "down" || step == "up") {
            zwlr_virtual_pointer_v1_button(pointer, NowMs(), kLeftButton,
                                           step == "down" ? WL_POINTER_BUTTON_STATE_PRESSED
                                                          : WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (step == "key" || step == "keydown" || step == "keyup") {
            const uint32_t code = number();
            if (step != "keyup") zwp_virtual_keyboard_v1_key(keyboard, NowMs(), code, WL_KEYBOARD_KEY_STATE_PRESSED);
            if (step != "keydown") zwp_virtual_keyboard_v1_key(keyboard, NowMs(), code, WL_KEYBOARD_KEY_STATE_RELEASED);
        } else if (step == "token") {
            const std::string token = ActivationToken(display, globals.activation);
            if (token.empty()) return 1;
            std::printf("%s\n", token.c_str());
        } else {
            std::fprintf(stderr, "kestrava-wl-input: unknown step %s\n", step.c_str());
            return 2;
        }
        // Each step reaches the compositor before the next, as a person's would.
        if (wl_display_roundtrip(display) < 0) return 1;
        usleep(20000);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwp_virtual_keyboard_v1_destroy(keyboard);
    const bool ok = wl_display_roundtrip(display) >= 0;
    wl_display_disconnect(display);
    return ok ? 0 : 1;
}
