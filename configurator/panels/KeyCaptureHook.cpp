/*
 * Forwards key events from KeyCapture to the target window: Post translates the scan code with the
 * layout current at that moment, writes a debug line and posts the result as a window message with
 * the event's timestamp.
 */
#include "configurator/panels/KeyCaptureHook.h"

#include <QWidget>

#include <cstdio>

#include "configurator/skin/WindowMessage.h"
#include "platform/KeyCapture.h"
#include "platform/base/DebugOut.h"
#include "protocol/ProgramMessages.h"
#include "settings/CapturedKeyCodes.h"

namespace kestrava {

KeyCaptureHook::KeyCaptureHook(QWidget* target)
    : QObject(target), target_(target), capture_(new KeyCapture(target)) {
    connect(capture_, &KeyCapture::KeyCaptured, this, &KeyCaptureHook::Post);
}

// capture_ turns null if its object is deleted elsewhere, so Install, Remove and Installed test it
// first.
bool KeyCaptureHook::Install() {
    return capture_ && capture_->Install();
}

void KeyCaptureHook::Remove() {
    if (capture_) capture_->Remove();
}

bool KeyCaptureHook::Installed() const {
    return capture_ && capture_->Installed();
}

void KeyCaptureHook::Post(const CapturedKey& key) {
    const HookedKey hooked = ToHookedKey(key.scanCode, key.extended, key.released, CurrentKeyboardLayout());
    char line[64];
    std::snprintf(line, sizeof line, "vkcode=%x,scancode=%x\n", hooked.vk, key.scanCode);
    DebugOut(line);
    PostWindowMessage(target_, kWmHookedKey, hooked.vk, hooked.flags, key.timestamp);
}

}  // namespace kestrava
