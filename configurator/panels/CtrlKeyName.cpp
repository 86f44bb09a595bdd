/*
 * Keeps one program-wide name for the Ctrl key, which starts as "Ctrl" and returns to that when
 * set empty.
 */
#include "configurator/panels/CtrlKeyName.h"

#include <utility>

namespace kestrava {
namespace {

std::u16string& Name() {
    static std::u16string name = u"Ctrl";
    return name;
}

}  // namespace

void SetCtrlKeyName(std::u16string name) {
    Name() = name.empty() ? u"Ctrl" : std::move(name);
}

const std::u16string& CtrlKeyName() {
    return Name();
}

}  // namespace kestrava
