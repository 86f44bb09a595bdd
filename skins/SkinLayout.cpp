/*
 * Describes the skinned windows as plain data: for each one a file name, a prefix, a size,
 * decorations and controls, with positions in pixels from the window's own top-left corner. One
 * function builds each window and SkinLayout collects them. Nothing is drawn here; the order of
 * the decorations matters because they are painted in that order, below the controls. Most
 * positions are literal numbers, while the keyboard is computed from a table in key units and the
 * macro buttons from a loop.
 */
#include "skins/SkinLayout.h"

#include <cmath>

namespace kestrava::skins {
namespace {

// The braces fill SkinControl by position, so the order of the values has to follow its fields.
// The key identifies the control within its window alone: 1 is a tab in the main window and a
// dropdown on the lighting page.
SkinControl Control(int key, const char* name, int x, int y, int w, int h, Look look,
                    const QString& legend = {}) {
    return SkinControl{key, QString::fromLatin1(name), QRect(x, y, w, h), look, legend};
}

// The legend matters for two kinds: a Badge shows it as text, and for an Icon it is the name of
// the drawing and has to match one that DrawIcon knows.
SkinDecor Deco(Decor kind, int x, int y, int w, int h, const QString& legend = {}) {
    return SkinDecor{kind, QRect(x, y, w, h), legend};
}

// Sets what the windows have in common. The cut of the corners, the disabled key and the driver
// version keep the defaults of SkinWindow, and only MainWindow changes them. With panel true the
// window is a plain rectangle without a frame.
SkinWindow NewWindow(const QString& file, const QString& prefix, QSize size, bool panel = false) {
    SkinWindow w;
    w.file = file;
    w.prefix = prefix;
    w.size = size;
    w.panel = panel;
    return w;
}

// ---------------------------------------------------------------------------------------------
// Keyboard: key position (index in the key matrix), place in key units, legend and entry name.
// Columns: 0 is the macro key column, the main block starts at 1.5; rows: 0 is the function
// row, 1.5 .. 5.5 the five rows below it.

struct KeySpot {
    // Also decides the control's key and its look, so renumbering a key changes more than its
    // place in the matrix.
    int position;
    // Top-left corner and size in key units. The size includes the gap to the next key, so keys
    // that touch in the table get their gap when they are turned into pixels.
    double x, y, w, h;
    // UTF-8 text that is drawn on the key; an empty string, as for Space, leaves the key blank. A
    // line break splits it into two lines.
    const char* legend;
    const char* name;
};

constexpr double M = 1.5;  // offset of the main block right of the macro key column

// Positions 0 to 113 appear once each, grouped by where the keys lie and not by number. The five
// rows below the function row fill the main block from M to M + 15, so widening one key means
// narrowing another in its row. KeypadPlus and KeypadEnter are two units high and reach into the
// row below.
const KeySpot kKeys[] = {
    // function row
    {0, M + 0, 0, 1, 1, "Esc", "Esc"},
    {1, M + 2, 0, 1, 1, "F1", "F1"},
    {2, M + 3, 0, 1, 1, "F2", "F2"},
    {3, M + 4, 0, 1, 1, "F3", "F3"},
    {4, M + 5, 0, 1, 1, "F4", "F4"},
    {5, M + 6.5, 0, 1, 1, "F5", "F5"},
    {6, M + 7.5, 0, 1, 1, "F6", "F6"},
    {7, M + 8.5, 0, 1, 1, "F7", "F7"},
    {8, M + 9.5, 0, 1, 1, "F8", "F8"},
    {9, M + 11, 0, 1, 1, "F9", "F9"},
    {10, M + 12, 0, 1, 1, "F10", "F10"},
    {11, M + 13, 0, 1, 1, "F11", "F11"},
    {12, M + 14, 0, 1, 1, "F12", "F12"},
    {13, M + 15.25, 0, 1, 1, "Prt\nSc", "PrintScreen"},
    {14, M + 16.25, 0, 1, 1, "Scr\nLk", "ScrollLock"},
    {15, M + 17.25, 0, 1, 1, "Pause", "Pause"},
    {106, M + 19.5, 0, 1, 1, "\u00A5", "International3"},
    {105, M + 20.5, 0, 1, 1, ",", "KeypadComma"},
    {107, M + 21.5, 0, 1, 1, "=", "KeypadEqual"},
    // number row
    {16, M + 0, 1.5, 1, 1, "`", "Grave"},
    {17, M + 1, 1.5, 1, 1, "1", "D1"},
    {18, M + 2, 1.5, 1, 1, "2", "D2"},
    {19, M + 3, 1.5, 1, 1, "3", "D3"},
    {20, M + 4, 1.5, 1, 1, "4", "D4"},
    {21, M + 5, 1.5, 1, 1, "5", "D5"},
    {22, M + 6, 1.5, 1, 1, "6", "D6"},
    {23, M + 7, 1.5, 1, 1, "7", "D7"},
    {24, M + 8, 1.5, 1, 1, "8", "D8"},
    {25, M + 9, 1.5, 1, 1, "9", "D9"},
    {26, M + 10, 1.5, 1, 1, "0", "D0"},
    {27, M + 11, 1.5, 1, 1, "-", "Minus"},
    {28, M + 12, 1.5, 1, 1, "=", "Equal"},
    {29, M + 13, 1.5, 2, 1, "Backspace", "Backspace"},
    {77, M + 15.25, 1.5, 1, 1, "Ins", "Insert"},
    {80, M + 16.25, 1.5, 1, 1, "Home", "Home"},
    {84, M + 17.25, 1.5, 1, 1, "PgUp", "PageUp"},
    {87, M + 18.5, 1.5, 1, 1, "Num", "NumLock"},
    {92, M + 19.5, 1.5, 1, 1, "/", "KeypadSlash"},
    {96, M + 20.5, 1.5, 1, 1, "*", "KeypadAsterisk"},
    {101, M + 21.5, 1.5, 1, 1, "\u2212", "KeypadMinus"},
    // top letter row
    {30, M + 0, 2.5, 1.5, 1, "Tab", "Tab"},
    {31, M + 1.5, 2.5, 1, 1, "Q", "Q"},
    {32, M + 2.5, 2.5, 1, 1, "W", "W"},
    {33, M + 3.5, 2.5, 1, 1, "E", "E"},
    {34, M + 4.5, 2.5, 1, 1, "R", "R"},
    {35, M + 5.5, 2.5, 1, 1, "T", "T"},
    {36, M + 6.5, 2.5, 1, 1, "Y", "Y"},
    {37, M + 7.5, 2.5, 1, 1, "U", "U"},
    {38, M + 8.5, 2.5, 1, 1, "I", "I"},
    {39, M + 9.5, 2.5, 1, 1, "O", "O"},
    {40, M + 10.5, 2.5, 1, 1, "P", "P"},
    {41, M + 11.5, 2.5, 1, 1, "[", "LeftBracket"},
    {42, M + 12.5, 2.5, 1, 1, "]", "RightBracket"},
    {56, M + 13.5, 2.5, 1.5, 1, "\\", "Backslash"},
    {78, M + 15.25, 2.5, 1, 1, "Del", "Delete"},
    {81, M + 16.25, 2.5, 1, 1, "End", "End"},
    {85, M + 17.25, 2.5, 1, 1, "PgDn", "PageDown"},
    {88, M + 18.5, 2.5, 1, 1, "7", "Keypad7"},
    {93, M + 19.5, 2.5, 1, 1, "8", "Keypad8"},
    {97, M + 20.5, 2.5, 1, 1, "9", "Keypad9"},
    {102, M + 21.5, 2.5, 1, 2, "+", "KeypadPlus"},
    // home row
    {44, M + 0, 3.5, 1.75, 1, "Caps", "CapsLock"},
    {45, M + 1.75, 3.5, 1, 1, "A", "A"},
    {46, M + 2.75, 3.5, 1, 1, "S", "S"},
    {47, M + 3.75, 3.5, 1, 1, "D", "D"},
    {48, M + 4.75, 3.5, 1, 1, "F", "F"},
    {49, M + 5.75, 3.5, 1, 1, "G", "G"},
    {50, M + 6.75, 3.5, 1, 1, "H", "H"},
    {51, M + 7.75, 3.5, 1, 1, "J", "J"},
    {52, M + 8.75, 3.5, 1, 1, "K", "K"},
    {53, M + 9.75, 3.5, 1, 1, "L", "L"},
    {54, M + 10.75, 3.5, 1, 1, ";", "Semicolon"},
    {55, M + 11.75, 3.5, 1, 1, "'", "Apostrophe"},
    {43, M + 12.75, 3.5, 2.25, 1, "Enter", "Enter"},
    {89, M + 18.5, 3.5, 1, 1, "4", "Keypad4"},
    {94, M + 19.5, 3.5, 1, 1, "5", "Keypad5"},
    {98, M + 20.5, 3.5, 1, 1, "6", "Keypad6"},
    // bottom letter row (ISO left Shift with the extra backslash key)
    {57, M + 0, 4.5, 1.25, 1, "Shift", "LeftShift"},
    {104, M + 1.25, 4.5, 1, 1, "\\", "NonUsBackslash"},
    {58, M + 2.25, 4.5, 1, 1, "Z", "Z"},
    {59, M + 3.25, 4.5, 1, 1, "X", "X"},
    {60, M + 4.25, 4.5, 1, 1, "C", "C"},
    {61, M + 5.25, 4.5, 1, 1, "V", "V"},
    {62, M + 6.25, 4.5, 1, 1, "B", "B"},
    {63, M + 7.25, 4.5, 1, 1, "N", "N"},
    {64, M + 8.25, 4.5, 1, 1, "M", "M"},
    {65, M + 9.25, 4.5, 1, 1, ",", "Comma"},
    {66, M + 10.25, 4.5, 1, 1, ".", "Period"},
    {67, M + 11.25, 4.5, 1, 1, "/", "Slash"},
    {68, M + 12.25, 4.5, 2.75, 1, "Shift", "RightShift"},
    {82, M + 16.25, 4.5, 1, 1, "\u2191", "Up"},
    {90, M + 18.5, 4.5, 1, 1, "1", "Keypad1"},
    {95, M + 19.5, 4.5, 1, 1, "2", "Keypad2"},
    {99, M + 20.5, 4.5, 1, 1, "3", "Keypad3"},
    {103, M + 21.5, 4.5, 1, 2, "Enter", "KeypadEnter"},
    // space row
    {69, M + 0, 5.5, 1.25, 1, "Ctrl", "LeftCtrl"},
    {70, M + 1.25, 5.5, 1.25, 1, "Win", "LeftWin"},
    {71, M + 2.5, 5.5, 1.25, 1, "Alt", "LeftAlt"},
    {72, M + 3.75, 5.5, 6.25, 1, "", "Space"},
    {73, M + 10, 5.5, 1.25, 1, "Alt", "RightAlt"},
    {74, M + 11.25, 5.5, 1.25, 1, "Win", "RightWin"},
    {75, M + 12.5, 5.5, 1.25, 1, "Menu", "Application"},
    {76, M + 13.75, 5.5, 1.25, 1, "Ctrl", "RightCtrl"},
    {79, M + 15.25, 5.5, 1, 1, "\u2190", "Left"},
    {83, M + 16.25, 5.5, 1, 1, "\u2193", "Down"},
    {86, M + 17.25, 5.5, 1, 1, "\u2192", "Right"},
    {91, M + 18.5, 5.5, 2, 1, "0", "Keypad0"},
    {100, M + 20.5, 5.5, 1, 1, ".", "KeypadPeriod"},
    // the six macro keys, a column left of the main block
    {108, 0, 0, 1, 1, "M1", "M1"},
    {109, 0, 1.5, 1, 1, "M2", "M2"},
    {110, 0, 2.5, 1, 1, "M3", "M3"},
    {111, 0, 3.5, 1, 1, "M4", "M4"},
    {112, 0, 4.5, 1, 1, "M5", "M5"},
    {113, 0, 5.5, 1, 1, "M6", "M6"},
};

// Key pitch and the gap between caps, in pixels; the keyboard is centred in the panel.
constexpr int kPitch = 31;
// Taken off the right and bottom of each cap, so it also has to come off the total size, where no
// key follows the last one.
constexpr int kGap = 3;
// The right edge of the last keypad column, at M + 21.5 and one unit wide: 24 units. The height is
// the last row at 5.5 plus one unit. Both must grow if a key is added beyond them, or the keyboard
// is no longer centred.
constexpr double kWidthUnits = M + 22.5;
constexpr double kHeightUnits = 6.5;

// Rounds to the nearest pixel, halves upwards for the positive values used here: 1.25 units are
// 38.75 and give 39, 1.5 units are 46.5 and give 47.
int Px(double units) {
    return static_cast<int>(std::lround(units * kPitch));
}

SkinWindow MainControlPanel() {
    SkinWindow w = NewWindow(QStringLiteral("skin_main.ini"), QStringLiteral("main"), QSize(781, 267), true);
    // The keys take 24 * 31 - 3 = 741 pixels of the 781, so they start at x = 20. The height of
    // 6.5 units is 201.5, rounded to 202, less 3 is 199, so they start at y = 34.
    const int left = (781 - (Px(kWidthUnits) - kGap)) / 2;
    const int top = (267 - (Px(kHeightUnits) - kGap)) / 2;
    const int caseWidth = Px(kWidthUnits) - kGap;
    const int caseHeight = Px(kHeightUnits) - kGap;
    // The case is 12 pixels larger than the keys on each side: from (8, 22) with a size of 765 x
    // 223. It comes first so that the lights and the keys lie on top of it.
    w.decor.push_back(Deco(Decor::Keyboard, left - 12, top - 12, caseWidth + 24, caseHeight + 24));
    // Lock lights in the free place above the keypad's Num Lock key.
    w.decor.push_back(Deco(Decor::Leds, left + Px(M + 18.5), top, Px(1) - kGap, Px(1) - kGap));
    for (const KeySpot& k : kKeys) {
        const int x = left + Px(k.x);
        const int y = top + Px(k.y);
        // The width is the difference of the two rounded edges, not the rounded width, so the gap
        // stays exactly 3 pixels. Left Shift runs from Px(1.5) = 47 to Px(2.75) = 85 and is 35
        // wide, ending at 82; the next key starts at 85. Rounding its width of 1.25 alone would
        // give 36 and a gap of 2.
        const int width = Px(k.x + k.w) - Px(k.x) - kGap;
        const int height = Px(k.y + k.h) - Px(k.y) - kGap;
        // The last six positions, 108 to 113, are the macro keys.
        const Look look = k.position >= 108 ? Look::MacroKey : Look::Key;
        w.controls.push_back(
            Control(k.position + 40, k.name, x, y, width, height, look, QString::fromUtf8(k.legend)));
    }
    return w;
}

// ---------------------------------------------------------------------------------------------
// The main window: title bar, page tabs, the panel area at (1, 100) 781 x 267, profile and
// command rows below it.

SkinWindow MainWindow() {
    SkinWindow w = NewWindow(QStringLiteral("skin_Config.ini"), QStringLiteral("config"), QSize(783, 472));
    // This is the one window that fills these two values.
    w.disabledKey = QStringLiteral("Disable");
    w.driverVersion = QStringLiteral("1.0.0");
    // The size of the large corner cuts; frame, header clip and mask all follow from it.
    w.chamfer = 14;
    // The header comes first because the brand is drawn on it. The two rules lie directly above
    // and below the panel area, which ends at 100 + 267 = 367. The left card surrounds the profile
    // buttons, the right one the command buttons, so moving a button may mean resizing its card.
    w.decor = {
        Deco(Decor::Header, 0, 0, 783, 40),   Deco(Decor::Brand, 18, 9, 200, 22),
        Deco(Decor::Rule, 1, 99, 781, 1),     Deco(Decor::Well, 1, 100, 781, 267),
        Deco(Decor::Rule, 1, 367, 781, 1),    Deco(Decor::Card, 8, 374, 498, 92),
        Deco(Decor::Card, 514, 374, 261, 92),
    };
    // The list is not in visual order: Advanced is listed before Lighting but lies to the right of
    // it. The tabs are 142 wide with 4 pixels between them, at x = 14, 160, 306 and 452. The keys
    // have gaps but no duplicates within the window.
    w.controls = {
        Control(1, "TabKeys", 14, 56, 142, 40, Look::Tab, QStringLiteral("Keyboard")),
        Control(2, "TabMacroKeys", 160, 56, 142, 40, Look::Tab, QStringLiteral("Macro Keys")),
        Control(3, "TabAdvanced", 452, 56, 142, 40, Look::Tab, QStringLiteral("Advanced")),
        Control(4, "TabLighting", 306, 56, 142, 40, Look::Tab, QStringLiteral("Lighting")),
        Control(25, "Reset", 691, 382, 78, 34, Look::Button, QStringLiteral("Reset")),
        Control(10, "Profile0", 14, 382, 174, 34, Look::Profile, QStringLiteral("Default")),
        Control(6, "NewGameProfile", 14, 424, 241, 34, Look::Button, QStringLiteral("New Game Profile")),
        Control(7, "Import", 525, 382, 78, 34, Look::Button, QStringLiteral("Import")),
        Control(8, "Export", 608, 382, 78, 34, Look::Button, QStringLiteral("Export")),
        Control(9, "EditGameProfile", 259, 424, 241, 34, Look::Button, QStringLiteral("Edit Game Profile")),
        Control(11, "Profile1", 192, 382, 100, 34, Look::Profile, QStringLiteral("Profile 1")),
        Control(12, "Profile2", 296, 382, 100, 34, Look::Profile, QStringLiteral("Profile 2")),
        Control(13, "Profile3", 400, 382, 100, 34, Look::Profile, QStringLiteral("Profile 3")),
        // Word-break captions sit as two lines around the middle: tall and narrow enough to wrap.
        Control(15, "MacroManager", 673, 44, 96, 54, Look::Accent, QStringLiteral("Macro Manager")),
        Control(21, "Apply", 691, 424, 78, 34, Look::Accent, QStringLiteral("Apply")),
        Control(22, "Cancel", 608, 424, 78, 34, Look::Button, QStringLiteral("Cancel")),
        Control(20, "OK", 525, 424, 78, 34, Look::Button, QStringLiteral("OK")),
        Control(16, "Minimise", 711, 8, 28, 24, Look::Minimise),
        Control(17, "Close", 743, 8, 28, 24, Look::Close),
    };
    return w;
}

// ---------------------------------------------------------------------------------------------
// Pages of the main window (781 x 267, placed at (1, 100)). The lighting and advanced pages
// draw their captions at (73, 100) and (435, 100); each caption heads a card with its buttons.

SkinWindow Page(const char* file, const char* prefix) {
    // Common start of the lighting and the advanced page. It must keep the size of the panel area
    // in the main window.
    SkinWindow w = NewWindow(QString::fromLatin1(file), QString::fromLatin1(prefix), QSize(781, 267), true);
    // Two cards of equal size with the watermark in the free space below them. The callers append
    // their icons afterwards, so these are painted over the cards; assigning a new list instead
    // would lose the cards.
    w.decor = {
        Deco(Decor::Card, 53, 86, 330, 100),
        Deco(Decor::Card, 415, 86, 330, 100),
        Deco(Decor::Watermark, 380, 212, 386, 46),
    };
    return w;
}

SkinWindow LightingPanel() {
    SkinWindow w = Page("Skin_light_control.ini", "light");
    // Both icons end 12 pixels before the right edge of their card: 337 + 34 = 371 in a card that
    // ends at 383, and 699 + 34 = 733 in one that ends at 745.
    w.decor.push_back(Deco(Decor::Icon, 337, 96, 34, 34, QStringLiteral("bulb")));
    w.decor.push_back(Deco(Decor::Icon, 699, 96, 34, 34, QStringLiteral("level")));
    // The keys start at 0 here. Each dropdown begins at the x of its caption, 28 pixels below it,
    // so the two should move together.
    w.controls = {
        Control(0, "Effect", 73, 128, 250, 36, Look::Dropdown, QStringLiteral("Steady")),
        Control(1, "Level", 435, 128, 250, 36, Look::Dropdown, QStringLiteral("20%")),
    };
    return w;
}

SkinWindow AdvancedPanel() {
    SkinWindow w = Page("Skin_color_control.ini", "color");
    w.decor.push_back(Deco(Decor::Icon, 337, 96, 34, 34, QStringLiteral("rate")));
    w.decor.push_back(Deco(Decor::Icon, 699, 96, 34, 34, QStringLiteral("clock")));
    // The left button has key 1 and the right one key 0, so the keys do not follow the order on
    // the page. A change of position must leave them as they are.
    w.controls = {
        Control(1, "Rate500", 73, 128, 132, 36, Look::Radio, QStringLiteral("500 Hz")),
        Control(0, "Rate1000", 213, 128, 132, 36, Look::Radio, QStringLiteral("1000 Hz")),
        Control(20, "Response", 435, 128, 250, 36, Look::Dropdown, QStringLiteral("2 ms")),
    };
    return w;
}

// Six macro key buttons in two rows of three, each with its M badge; title at (39, 15).
SkinWindow MacroKeyPanel() {
    SkinWindow w =
        NewWindow(QStringLiteral("Skin_Macro_control.ini"), QStringLiteral("macro"), QSize(781, 267), true);
    w.decor.push_back(Deco(Decor::Rule, 39, 48, 703, 1));
    // Lies below the second row of cards, which ends at 154 + 64 = 218.
    w.decor.push_back(Deco(Decor::Watermark, 380, 222, 386, 40));
    for (int i = 0; i < 6; ++i) {
        // Fills the first row from left to right, then the second. For i = 4 the column is 1 and
        // the row is 1, so x = 279 and y = 162: badge "M5" there, its button at x = 331 with key
        // 8, the legend "Ctrl+5" and the name "MacroKey5".
        const int column = i % 3;
        const int row = i / 3;
        const int x = 39 + column * 240;
        const int y = 78 + row * 84;
        // The card extends 8 pixels past the badge and the button on all sides. With a width of
        // 232 and a column step of 240, neighbouring cards are 8 apart. It is added before its
        // badge so that the badge is painted on top.
        w.decor.push_back(Deco(Decor::Card, x - 8, y - 8, 232, 64));
        w.decor.push_back(Deco(Decor::Badge, x, y, 44, 48, QStringLiteral("M%1").arg(i + 1)));
        w.controls.push_back(
            Control(i + 4, "", x + 52, y, 164, 48, Look::Button, QStringLiteral("Ctrl+%1").arg(i + 1)));
        // Control takes a fixed string, so the numbered name is set afterwards. back() is the
        // button just added, which is why this has to follow the push_back directly.
        w.controls.back().name = QStringLiteral("MacroKey%1").arg(i + 1);
    }
    return w;
}

// ---------------------------------------------------------------------------------------------
// Dialogs.

// Key assignment: title (7, 33, 302, 57), label (25, 90, 210, 112), key name (210, 90, 300, 112),
// prompt (25, 112, 285, 134), key field at (28, 137) 114 x 17.
SkinWindow KeyAssignment() {
    SkinWindow w = NewWindow(QStringLiteral("skin_swap_key.ini"), QStringLiteral("swapkey"), QSize(310, 214));
    // The field lies inside the well and is listed after it, otherwise the well would be painted
    // over it. As a decoration it has a frame in the picture but no key or name, unlike the fields
    // that are listed as controls.
    w.decor = {
        Deco(Decor::Header, 0, 0, 310, 62), Deco(Decor::Brand, 12, 7, 100, 16),
        Deco(Decor::Well, 14, 84, 282, 84),
        Deco(Decor::Field, 28, 137, 114, 17),  // the dialog moves its key field here itself
    };
    // OK and Cancel take 186 pixels with the 10 between them, which centres them at x = 62 in a
    // window 310 wide.
    w.controls = {
        Control(2, "OK", 62, 174, 88, 30, Look::Button, QStringLiteral("OK")),
        Control(3, "Cancel", 160, 174, 88, 30, Look::Button, QStringLiteral("Cancel")),
        Control(5, "Default", 154, 134, 96, 24, Look::Button, QStringLiteral("Default")),
        Control(4, "Close", 276, 6, 26, 22, Look::Close),
    };
    return w;
}

// Macro manager: title (2, 12, 386, 57), explanation (290, 155, 368, 311), repeat field at
// (269, 357) 88 x 17.
SkinWindow MacroManager() {
    SkinWindow w =
        NewWindow(QStringLiteral("skin_macro_manager.ini"), QStringLiteral("macroman"), QSize(390, 440));
    // The well leaves a few pixels around the explanation text, so a longer text needs a larger
    // well too.
    w.decor = {
        Deco(Decor::Header, 0, 0, 390, 60), Deco(Decor::Well, 286, 152, 92, 162),
        Deco(Decor::Field, 269, 357, 88, 17),  // the dialog moves its repeat field here itself
    };
    // The Plain entries paint nothing but give the texts beside the check boxes a key, a name and
    // a rectangle. The lists start 4 pixels below their label strips because their frame is drawn
    // up to 3 pixels outside the rectangle. The list order has no visual meaning, since none of
    // these rectangles overlap.
    w.controls = {
        Control(4, "Add", 290, 90, 88, 28, Look::Button, QStringLiteral("Add")),
        Control(5, "Delete", 290, 122, 88, 28, Look::Button, QStringLiteral("Delete")),
        Control(7, "Record", 150, 324, 130, 28, Look::Record, QStringLiteral("Record")),
        Control(8, "RecordDelays", 14, 329, 18, 18, Look::Check),
        Control(9, "Repeat", 150, 356, 18, 18, Look::Check),
        Control(1, "OK", 194, 398, 88, 30, Look::Button, QStringLiteral("OK")),
        Control(2, "Cancel", 290, 398, 88, 30, Look::Button, QStringLiteral("Cancel")),
        Control(3, "Close", 356, 8, 26, 22, Look::Close),
        Control(12, "EventsLabel", 150, 66, 130, 22, Look::Label, QStringLiteral("Events")),
        Control(15, "MacrosLabel", 14, 66, 128, 22, Look::Label, QStringLiteral("Macros")),
        Control(13, "RecordDelaysLabel", 36, 324, 106, 28, Look::Plain, QStringLiteral("Record delays")),
        Control(14, "RepeatLabel", 172, 353, 94, 26, Look::Plain, QStringLiteral("Repeat count")),
        Control(6, "MacroList", 14, 92, 128, 224, Look::List),
        Control(11, "EventList", 150, 92, 130, 224, Look::List),
    };
    return w;
}

// Profile manager: texts at (5, 18, 345, 43), (24, 90, 307, 130), (24, 115, 307, 155),
// (24, 175, 245, 210), (24, 235, 117, 285), (24, 285, 154, 341), (225, 175, 288, 255),
// (117, 235, 397, 295), (162, 285, 361, 399).
SkinWindow ProfileManager() {
    SkinWindow w = NewWindow(QStringLiteral("skin_Profile.ini"), QStringLiteral("profile"), QSize(400, 446));
    w.decor = {
        Deco(Decor::Header, 0, 0, 400, 60),
    };
    // The two edit fields are controls here, so they have keys of their own; their frames look the
    // same as those of the Field decorations in other dialogs. The buttons at the bottom are
    // centred: 108 pixels remain on both sides of the pair.
    w.controls = {
        Control(4, "OK", 108, 404, 88, 30, Look::Button, QStringLiteral("OK")),
        Control(5, "Cancel", 204, 404, 88, 30, Look::Button, QStringLiteral("Cancel")),
        Control(6, "Close", 366, 14, 26, 22, Look::Close),
        Control(3, "Browse", 294, 198, 44, 26, Look::Browse),
        Control(1, "NameField", 26, 138, 279, 18, Look::Field),
        Control(2, "GameFileField", 26, 202, 190, 18, Look::Field),
    };
    return w;
}

// Key combination: title (5, 26, 261, 43), labels at (60, 86), (130, 86), (188, 86), (250, 86),
// (58, 157), (180, 157).
SkinWindow KeyCombination() {
    SkinWindow w =
        NewWindow(QStringLiteral("skin_Shortcut.ini"), QStringLiteral("shortcut"), QSize(300, 234));
    // The well encloses the check boxes and the key field. A row added below y = 180 would need a
    // higher well.
    w.decor = {
        Deco(Decor::Header, 0, 0, 300, 54),
        Deco(Decor::Brand, 12, 6, 90, 14),
        Deco(Decor::Well, 26, 76, 254, 104),
    };
    // Each check box is 18 pixels wide and starts 22 pixels left of its label: 38 and 60, 108 and
    // 130, 166 and 188, 228 and 250, 36 and 58. Moving a box alone breaks this distance.
    w.controls = {
        Control(2, "OK", 58, 192, 86, 30, Look::Button, QStringLiteral("OK")),
        Control(3, "Cancel", 156, 192, 86, 30, Look::Button, QStringLiteral("Cancel")),
        Control(4, "Close", 268, 8, 24, 22, Look::Close),
        Control(6, "NoModifier", 36, 155, 18, 18, Look::Check),
        Control(7, "Ctrl", 38, 84, 18, 18, Look::Check),
        Control(8, "Shift", 108, 84, 18, 18, Look::Check),
        Control(9, "Alt", 166, 84, 18, 18, Look::Check),
        Control(10, "Win", 228, 84, 18, 18, Look::Check),
        Control(11, "KeyField", 38, 119, 224, 20, Look::Field),
    };
    return w;
}

// Waiting: message (5, 67, 300, 117).
SkinWindow Waiting() {
    SkinWindow w = NewWindow(QStringLiteral("skin_wait.ini"), QStringLiteral("wait"), QSize(310, 160));
    // The window has no controls, so its picture is the same in every state. The track is centred,
    // with 40 pixels free at either side, and lies below the message.
    w.decor = {
        Deco(Decor::Header, 0, 0, 310, 44),
        Deco(Decor::Brand, 14, 12, 140, 20),
        Deco(Decor::Progress, 40, 130, 230, 8),
    };
    return w;
}

// Warning: title (8, 9, 255, 25), message (21, 62, 283, 96).
SkinWindow Warning() {
    SkinWindow w = NewWindow(QStringLiteral("skin_reset_warn.ini"), QStringLiteral("warn"), QSize(300, 156));
    // The icon is centred at (300 - 28) / 2 = 136 and ends at y = 60, just above the message. Its
    // name selects the warning triangle in DrawIcon.
    w.decor = {
        Deco(Decor::Header, 0, 0, 300, 34),
        Deco(Decor::Icon, 136, 38, 28, 22, QStringLiteral("warning")),
    };
    // The first button is named Confirm but carries the legend "Reset"; name and legend are
    // independent of each other.
    w.controls = {
        Control(1, "Confirm", 56, 112, 88, 30, Look::Button, QStringLiteral("Reset")),
        Control(2, "Cancel", 156, 112, 88, 30, Look::Button, QStringLiteral("Cancel")),
        Control(3, "Close", 268, 6, 24, 22, Look::Close),
    };
    return w;
}

}  // namespace

// Builds the whole list anew on each call and returns it by value, so a caller may change its
// copy. A new window has to be added to this list as well, since its function alone has no effect.
std::vector<SkinWindow> SkinLayout() {
    return {MainWindow(),     MainControlPanel(), KeyAssignment(), LightingPanel(),
            AdvancedPanel(),  MacroKeyPanel(),    MacroManager(),  ProfileManager(),
            KeyCombination(), Waiting(),          Warning()};
}

}  // namespace kestrava::skins
