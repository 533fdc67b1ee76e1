/*
 * These tests cover Layout::split, which divides a Rect along one axis by Constraints (fill
 * weights, exact lengths, minimums and percentages), after an optional margin and with optional
 * spacing between pieces. They also cover centered_rect. The tables check how remainders are
 * rounded, what happens when space is short or left over, and that pieces stay inside areas placed
 * near the 16-bit coordinate limit. PrintTo lets failures print Rects in a short form.
 */
#include "platform/widgets/layout.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace fw::widgets {

// gtest finds PrintTo through argument-dependent lookup, so it has to sit in Rect's own namespace
// rather than the anonymous one.
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.x << "," << r.y << " " << r.width << "x" << r.height << "}";
}

namespace {

using C = Constraint;

struct SplitCase {
  const char* name;
  Layout layout;
  Rect area;
  std::vector<Rect> expected;
};

// Worked cases. Three equal fills over 10 give 3, 4, 3: the remainder goes to the middle and the
// total stays 10. Lengths 5, 14 and 4 in a height of 10 become 5, 5 and 0, and the last piece sits
// at y 10. In min(2), min(4), length(1) over 10, the surplus 3 goes to the second piece, making it
// 7. percentage(50) of 9 rounds down to 4.
TEST(Layout, Splits) {
  const Rect wide{0, 0, 100, 10};
  const std::vector<SplitCase> cases = {
      {"fill 1:4 takes a fifth",
       Layout::horizontal({C::fill(1), C::fill(4)}),
       wide,
       {{0, 0, 20, 10}, {20, 0, 80, 10}}},
      {"fill rounding adds up",
       Layout::horizontal({C::fill(1), C::fill(1), C::fill(1)}),
       Rect{0, 0, 10, 1},
       {{0, 0, 3, 1}, {3, 0, 4, 1}, {7, 0, 3, 1}}},
      {"exact pieces then fill",
       Layout::vertical({C::length(1), C::fill(1), C::length(2)}),
       Rect{0, 0, 5, 20},
       {{0, 0, 5, 1}, {0, 1, 5, 17}, {0, 18, 5, 2}}},
      {"exact pieces win over fill when short",
       Layout::vertical({C::fill(1), C::length(3)}),
       Rect{0, 0, 5, 2},
       {{0, 0, 5, 0}, {0, 0, 5, 2}}},
      {"short space cuts the last pieces",
       Layout::vertical({C::length(5), C::length(14), C::length(4)}),
       Rect{0, 0, 60, 10},
       {{0, 0, 60, 5}, {0, 5, 60, 5}, {0, 10, 60, 0}}},
      {"exact pieces leave the rest empty",
       Layout::vertical({C::length(5), C::length(14), C::length(4)}),
       Rect{0, 0, 60, 60},
       {{0, 0, 60, 5}, {0, 5, 60, 14}, {0, 19, 60, 4}}},
      {"the last at-least piece takes the surplus",
       Layout::horizontal({C::min(2), C::min(4), C::length(1)}),
       Rect{0, 0, 10, 1},
       {{0, 0, 2, 1}, {2, 0, 7, 1}, {9, 0, 1, 1}}},
      {"at-least pieces with fill keep their minimum",
       Layout::horizontal({C::min(2), C::fill(1)}),
       Rect{0, 0, 10, 1},
       {{0, 0, 2, 1}, {2, 0, 8, 1}}},
      {"spacing between pieces",
       Layout::horizontal({C::min(3), C::min(3)}).with_spacing(2),
       Rect{0, 0, 8, 1},
       {{0, 0, 3, 1}, {5, 0, 3, 1}}},
      {"spacing when short",
       Layout::horizontal({C::length(3), C::length(3), C::length(3)}).with_spacing(2),
       Rect{0, 0, 8, 1},
       {{0, 0, 3, 1}, {5, 0, 3, 1}, {8, 0, 0, 1}}},
      {"margin off every side",
       Layout::vertical({C::fill(1)}).with_margin(2),
       Rect{1, 1, 10, 10},
       {{3, 3, 6, 6}}},
      {"margin larger than the area",
       Layout::vertical({C::fill(1)}).with_margin(2),
       Rect{0, 0, 3, 10},
       {{2, 2, 0, 0}}},
      {"offset area",
       Layout::horizontal({C::length(2), C::fill(1)}),
       Rect{10, 5, 6, 2},
       {{10, 5, 2, 2}, {12, 5, 4, 2}}},
      {"percentage",
       Layout::vertical({C::percentage(50), C::fill(1)}),
       Rect{0, 0, 1, 9},
       {{0, 0, 1, 4}, {0, 4, 1, 5}}},
      {"empty area",
       Layout::horizontal({C::length(3), C::fill(1)}),
       Rect{4, 4, 0, 0},
       {{4, 4, 0, 0}, {4, 4, 0, 0}}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.layout.split(c.area), c.expected) << c.name;
}

// The area ends exactly at 65535. length(100) asks for far more than the area's 5 columns, so each
// piece's x and right edge must stay inside it and must not wrap past the 16-bit range.
TEST(Layout, PiecesStayInsideAtTheEdgeOfTheRange) {
  const Rect edge{65530, 65530, 5, 5};
  for (const Rect& r : Layout::horizontal({C::length(100), C::fill(1)}).split(edge)) {
    EXPECT_GE(r.x, edge.x);
    EXPECT_LE(r.right(), edge.right());
  }
}

// Worked: (100−36)/2 = 32 and (40−7)/2 = 16. At width 101 the leftover 65 splits into 32 on the
// left and 33 on the right. A size larger than the area is cut to the area, keeping the area's own
// origin.
TEST(CenteredRect, Places) {
  struct Case {
    Rect area;
    std::uint16_t w, h;
    Rect expected;
  };
  const std::vector<Case> cases = {
      {{0, 0, 100, 40}, 36, 7, {32, 16, 36, 7}},
      {{0, 0, 101, 41}, 36, 8, {32, 16, 36, 8}},  // odd leftover goes right and below
      {{1, 1, 78, 22}, 60, 60, {10, 1, 60, 22}},  // taller than the area: as high as it
      {{0, 0, 20, 5}, 36, 7, {0, 0, 20, 5}},
      {{0, 0, 0, 0}, 36, 7, {0, 0, 0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(centered_rect(c.area, C::length(c.w), C::length(c.h)), c.expected);
}

}  // namespace
}  // namespace fw::widgets
