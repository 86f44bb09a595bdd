#pragma once
// Draws the pictures of one skinned window from its layout.

#include <QImage>

#include "skins/SkinLayout.h"

namespace kestrava::skins {

// The whole window with every control drawn in state.
QImage RenderWindow(const SkinWindow& window, State state);

// The outline: white outside the window, black inside.
QImage RenderMask(const SkinWindow& window);

}  // namespace kestrava::skins
