// Moving a window by its background: a tap never moves it, the move starts past the drag
// distance, and the window keeps its grip under the pointer when it follows it itself.

#include <gtest/gtest.h>

#include <vector>

#include "configurator/skin/WindowDrag.h"

namespace kestrava {
namespace {

using Step = WindowDrag::Step;
constexpr int kDistance = 10;
constexpr QPoint kPress(500, 400), kGrip(30, 20);

struct Motion {
    QPoint to;
    bool systemMove;
    Step expected;
};

struct Case {
    const char* name;
    std::vector<Motion> motions;
};

TEST(WindowDrag, StepsFromThePointersPath) {
    const Case cases[] = {
        {"a tap moves nothing", {}},
        {"a tremble within the drag distance moves nothing",
         {{{503, 404}, true, Step::None}, {{498, 397}, true, Step::None}}},
        {"past the distance the window system moves the window, once",
         {{{505, 404}, true, Step::None}, {{510, 402}, true, Step::StartSystemMove}, {{530, 420}, true, Step::None}}},
        {"where the window system does not move it the window follows the pointer itself",
         {{{512, 400}, false, Step::MoveWindow}, {{540, 430}, false, Step::MoveWindow}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowDrag drag(kDistance);
        drag.Press(kPress, kGrip);
        for (const Motion& m : c.motions) EXPECT_EQ(drag.Move(m.to, m.systemMove), m.expected);
        drag.Release();
        EXPECT_EQ(drag.Move({900, 900}, true), Step::None) << "nothing moves once the button is up";
    }
}

TEST(WindowDrag, WindowFollowsWithTheGripUnderThePointerWhenTheSystemRefuses) {
    WindowDrag drag(kDistance);
    drag.Press(kPress, kGrip);
    ASSERT_EQ(drag.Move({520, 400}, true), Step::StartSystemMove);
    drag.SystemMoveRefused();
    EXPECT_EQ(drag.Move({600, 450}, true), Step::MoveWindow);
    // The window's top-left is the pointer less the grip, wherever Qt thought the window was.
    EXPECT_EQ(drag.WindowPosition({600, 450}), QPoint(570, 430));
}

TEST(WindowDrag, MovesBeforeAPressAreNotADrag) {
    WindowDrag drag(kDistance);
    EXPECT_EQ(drag.Move({100, 100}, true), Step::None);
    EXPECT_EQ(drag.Move({300, 100}, false), Step::None);
}

}  // namespace
}  // namespace kestrava
