#pragma once
// What the windows read from the generated skin set and where they draw their texts, written
// down from the windows' side so the tests check the generator instead of repeating it.

#include <QGuiApplication>
#include <QRect>
#include <QString>

#include <ostream>
#include <vector>

namespace kestrava::test {

inline void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "skins_tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

inline QString SkinFolder() {
    return QStringLiteral(KESTRAVA_BIN_DIR "/Skins/");
}
inline QString LangFolder() {
    return QStringLiteral(KESTRAVA_BIN_DIR "/lang/");
}

// A text rectangle given as left, top, right, bottom.
inline QRect Ltrb(int left, int top, int right, int bottom) {
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

struct ExpectedWindow {
    const char* file;
    const char* disabledKey;
    std::vector<int> keys;         // "BUTTONPOS" keys the window reads
    std::vector<QRect> textRects;  // rectangles it draws texts in, and fields it moves itself
    bool panel;                    // a page of the main window, 781 x 267
};

inline void PrintTo(const ExpectedWindow& window, std::ostream* out) {
    *out << window.file;
}

inline std::vector<int> KeyRange(int first, int last) {
    std::vector<int> keys;
    for (int k = first; k <= last; ++k) keys.push_back(k);
    return keys;
}

inline const std::vector<ExpectedWindow>& ExpectedWindows() {
    static const std::vector<ExpectedWindow> windows = {
        {"skin_Config.ini",
         "Disable",
         {1, 2, 3, 4, 25, 10, 6, 7, 8, 9, 11, 12, 13, 15, 21, 22, 20, 16, 17},
         {QRect(1, 100, 781, 267)},
         false},
        {"skin_main.ini", "Disabled", KeyRange(40, 153), {}, true},
        {"skin_swap_key.ini",
         "Disabled",
         {2, 3, 5, 4},
         {Ltrb(7, 33, 302, 57), Ltrb(25, 90, 210, 112), Ltrb(210, 90, 300, 112), Ltrb(25, 112, 285, 134),
          QRect(28, 137, 114, 17)},
         false},
        {"Skin_light_control.ini", "Disabled", {0, 1}, {}, true},
        {"Skin_color_control.ini", "Disabled", {1, 0, 20}, {}, true},
        {"Skin_Macro_control.ini", "Disabled", {4, 5, 6, 7, 8, 9}, {}, true},
        {"skin_macro_manager.ini",
         "Disabled",
         {4, 5, 7, 8, 9, 1, 2, 3, 12, 15, 13, 14, 6, 11},
         {Ltrb(2, 12, 386, 57), Ltrb(290, 155, 368, 311), QRect(269, 357, 88, 17)},
         false},
        {"skin_Profile.ini",
         "Disabled",
         {4, 5, 6, 3, 1, 2},
         {Ltrb(5, 18, 345, 43), Ltrb(24, 90, 307, 130), Ltrb(24, 175, 245, 210), Ltrb(24, 235, 117, 285),
          Ltrb(24, 285, 154, 341), Ltrb(24, 115, 307, 155), Ltrb(225, 175, 288, 255),
          Ltrb(117, 235, 397, 295), Ltrb(162, 285, 361, 399)},
         false},
        {"skin_Shortcut.ini", "Disabled", {2, 3, 4, 6, 7, 8, 9, 10, 11}, {Ltrb(5, 26, 261, 43)}, false},
        {"skin_wait.ini", "Disabled", {}, {Ltrb(5, 67, 300, 117)}, false},
        {"skin_reset_warn.ini", "Disabled", {1, 2, 3}, {Ltrb(8, 9, 255, 25), Ltrb(21, 62, 283, 96)}, false},
    };
    return windows;
}

}  // namespace kestrava::test
