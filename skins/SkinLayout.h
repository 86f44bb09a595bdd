#pragma once
// The layout of every skinned window: sizes, controls ("BUTTONPOS" entries) and the decorations
// drawn around them. One table, read by the generator that writes Skins/.

#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

namespace kestrava::skins {

// How a control is drawn into the four state pictures.
enum class Look {
    Button,    // bevelled push button; the window draws its caption
    Accent,    // push button framed in the theme colour, for the main actions
    Tab,       // page tab of the main window
    Profile,   // profile button of the main window
    Key,       // keyboard key; legend drawn into the picture
    MacroKey,  // keyboard macro key (M1..M6)
    Check,     // option box; the pressed picture shows it ticked
    Radio,     // button with a round indicator at its left edge
    Dropdown,  // button with a chevron at its right edge
    Record,    // button with a record dot at its left edge
    Browse,    // small button with a folder glyph
    Close,     // window close glyph
    Minimise,  // window minimise glyph
    Label,     // caption strip without hover or pressed look
    Plain,     // a caption on the window's own surface, nothing drawn
    Field,     // edit field: a sunken well around the control
    List,      // list box: a framed well around the control
};

struct SkinControl {
    int key = 0;   // "BUTTONPOS" key
    QString name;  // first field of the entry
    QRect rect;    // left, top, width, height in window pixels
    Look look = Look::Button;
    QString legend;  // keys: drawn into the picture; other controls: a sample caption,
                     // written as the entry's text field for skin viewers
};

enum class Decor {
    Header,     // title band across the top; rect.height() is its height
    Card,       // raised section with a theme-coloured edge
    Well,       // sunken text area
    Brand,      // the product mark at rect.topLeft(), rect.height() its size
    Badge,      // macro key badge, legend drawn inside
    Progress,   // segmented progress bar
    Keyboard,   // keyboard case behind the key caps
    Icon,       // a small glyph named by legend
    Rule,       // a thin theme-coloured line
    Field,      // sunken well around an edit field the window places itself
    Watermark,  // the product mark, faint, at the bottom right of rect
    Leds,       // the keyboard's three lock lights, spread across rect
};

struct SkinDecor {
    Decor kind = Decor::Card;
    QRect rect;
    QString legend;
};

struct SkinWindow {
    QString file;    // skin description file name inside Skins/
    QString prefix;  // picture file name prefix
    QSize size;
    bool panel = false;  // a page of the main window: rectangular, no frame of its own
    int chamfer = 10;    // cut corners of a top-level window
    QString disabledKey = QStringLiteral("Disabled");
    QString driverVersion;  // main window only: section "Driver_Version"
    std::vector<SkinDecor> decor;
    std::vector<SkinControl> controls;
};

// Every window, in a fixed order.
std::vector<SkinWindow> SkinLayout();

// The picture states, in the order the generator writes them.
enum class State { Normal, Over, Down, Disabled };

}  // namespace kestrava::skins
