#pragma once
// Another X client's view of the keyboard: whether some client holds it grabbed, and the text a
// client last selected.

#include <string>

namespace kestrava::test {

// Tries to grab the keyboard on the given display (null: $DISPLAY) and lets go at once. True when
// the server answers that another client holds it.
bool KeyboardGrabbedByAnother(const char* display);

// The PRIMARY selection as UTF-8 (the text a client has selected, as a line edit does on select
// all); empty when nobody owns it or the owner does not answer within a second.
std::string PrimarySelection(const char* display);

}  // namespace kestrava::test
