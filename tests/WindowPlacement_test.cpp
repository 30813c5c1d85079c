/*
 * Checks PlaceOnScreens against a table of saved frames and screen lists. A frame with at least
 * half of its area on the screens stays as it is; otherwise it is centred on the first screen, cut
 * to that screen's size where larger. With no screens it comes back unchanged.
 */
#include "WindowPlacement.h"

#include <gtest/gtest.h>

#include <QList>
#include <QRect>

namespace {

// The screens' available areas (primary first) and where a saved frame ends up.
TEST(PlaceOnScreens, KeepsWhatShowsAndBringsBackWhatDoesNot) {
  // The available rows are 0 to 1039, so a frame starting at y 1040 shows nothing here.
  const QRect left(0, 0, 1920, 1040);        // primary, a task bar below
  const QRect right(1920, 0, 1280, 1024);    // a second, smaller screen
  const QRect primaryRight(1920, 0, 1920, 1080);
  const QRect portrait(0, 0, 1080, 1920);
  struct Case {
    const char* name;
    QList<QRect> screens;
    QRect saved;
    QRect expected;
  };
  // Centring 800 x 600 on left gives x (1920 - 800) / 2 = 560 and y (1040 - 600) / 2 = 220. At x
  // -400 half the width still shows; at -401 only 399 of 800 columns do.
  const Case cases[] = {
      {"on the primary screen", {left, right}, {100, 100, 800, 600}, {100, 100, 800, 600}},
      {"on the second screen", {left, right}, {2000, 50, 800, 600}, {2000, 50, 800, 600}},
      {"half on each screen", {left, right}, {1520, 100, 800, 600}, {1520, 100, 800, 600}},
      {"second screen unplugged", {left}, {2000, 50, 800, 600}, {560, 220, 800, 600}},
      {"just over half off the screens", {left}, {-401, 0, 800, 600}, {560, 220, 800, 600}},
      {"exactly half off the screens", {left}, {-400, 0, 800, 600}, {-400, 0, 800, 600}},
      {"on the task bar's strip only", {left}, {100, 1040, 800, 40}, {560, 500, 800, 40}},
      {"larger than every screen", {left, right}, {-5000, -5000, 9000, 9000}, left},
      {"centred on a primary right of the other", {primaryRight, left}, {-3000, 0, 640, 480}, {2560, 300, 640, 480}},
      {"wider than a portrait primary", {portrait}, {-2000, 0, 1920, 1080}, {0, 420, 1080, 1080}},
      {"no screens known", {}, {-9000, 0, 100, 100}, {-9000, 0, 100, 100}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceOnScreens(c.saved, c.screens), c.expected) << c.name;
  }
}

}  // namespace
