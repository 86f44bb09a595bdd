#pragma once
// Another X client's view of the keyboard: whether some client holds it grabbed.

namespace kestrava::test {

// Tries to grab the keyboard on the given display (null: $DISPLAY) and lets go at once. True when
// the server answers that another client holds it.
bool KeyboardGrabbedByAnother(const char* display);

}  // namespace kestrava::test
