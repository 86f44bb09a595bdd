#include "platform/linux/EvdevScanCodes.h"

namespace kestrava {
namespace {

struct EvdevKey {
    uint32_t evdev;
    ScanCode scan;
};

// clang-format off
constexpr EvdevKey kKeys[] = {
    {69, {0x45, true}},    // NumLock: reported with E0 like the Windows hook does
    {85, {0x76, false}},   // Zenkaku/Hankaku
    {86, {0x56, false}},   // the key beside left Shift
    {87, {0x57, false}},   {88, {0x58, false}},    // F11 F12
    {89, {0x73, false}},   // Ro
    {92, {0x79, false}},   {93, {0x70, false}},   {94, {0x7B, false}},  // Henkan Katakana Muhenkan
    {96, {0x1C, true}},    {97, {0x1D, true}},    {98, {0x35, true}},   // KP Enter, RCtrl, KP /
    {99, {0x37, true}},    {100, {0x38, true}},                          // SysRq/PrtSc, RAlt
    {102, {0x47, true}},   {103, {0x48, true}},   {104, {0x49, true}},  // Home Up PgUp
    {105, {0x4B, true}},   {106, {0x4D, true}},   {107, {0x4F, true}},  // Left Right End
    {108, {0x50, true}},   {109, {0x51, true}},   {110, {0x52, true}},  // Down PgDn Insert
    {111, {0x53, true}},                                                 // Delete
    {113, {0x20, true}},   {114, {0x2E, true}},   {115, {0x30, true}},  // Mute Vol- Vol+
    {117, {0x59, false}},  // KP =
    {119, {0x45, false}},  // Pause (E1 1D 45)
    {121, {0x7E, false}},  // KP ,
    {124, {0x7D, false}},  // Yen
    {125, {0x5B, true}},   {126, {0x5C, true}},   {127, {0x5D, true}},  // LMeta RMeta Compose
    {163, {0x19, true}},   {164, {0x22, true}},   {165, {0x10, true}},  // Next Play Previous
    {166, {0x24, true}},                                                 // Stop
};
// clang-format on

}  // namespace

std::optional<ScanCode> ScanCodeFromEvdev(uint32_t evdevCode) {
    // Escape up to the keypad's decimal point: the evdev code is the scan code.
    if (evdevCode >= 1 && evdevCode <= 83 && evdevCode != 69) return ScanCode{evdevCode, false};
    for (const EvdevKey& key : kKeys)
        if (key.evdev == evdevCode) return key.scan;
    return std::nullopt;
}

std::optional<ScanCode> ScanCodeFromXkbKeycode(uint32_t keycode) {
    if (keycode < 8) return std::nullopt;
    return ScanCodeFromEvdev(keycode - 8);
}

}  // namespace kestrava
