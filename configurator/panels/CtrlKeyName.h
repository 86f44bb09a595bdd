#pragma once
// The Ctrl key's name in key combination captions, as the user's language writes it (the key
// combination dialog's string 601, "Strg" in German), so both name it alike.

#include <string>

namespace kestrava {

// Set once at start; "Ctrl" until then, and for an empty name.
void SetCtrlKeyName(std::u16string name);
const std::u16string& CtrlKeyName();

}  // namespace kestrava
