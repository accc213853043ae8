// Halves to even for rewards and prices; truncation toward zero for draws.
#include "platform/core/rounding.h"

#include <gtest/gtest.h>

namespace rd {
namespace {

// Runs tables of inputs through RoundHalfEven and TruncateToInt and prints the input that fails.
// Ties are told from near ties: 2.5 gives 2, but the next double above it gives 3.
TEST(RoundingTest, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double in;
    int out;
  } cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},   {3.5, 4},   {-0.5, 0},  {-1.5, -2},
               {-2.5, -2}, {-3.5, -4}, {2.4, 2},   {2.6, 3},   {-2.4, -2}, {-2.6, -3},
               {0, 0},     {7, 7},     {-7, -7},   {12.5, 12}, {13.5, 14}, {0.49999999999999994, 0},
               {2.5000000000000004, 3}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

// Negative inputs separate this from rounding down: -2.9 gives -2, not -3.
TEST(RoundingTest, TruncationGoesTowardZero) {
  struct Case {
    double in;
    int out;
  } cases[] = {{2.9, 2}, {-2.9, -2}, {0.99, 0}, {-0.99, 0}, {5, 5}};
  for (const Case& c : cases) EXPECT_EQ(TruncateToInt(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace rd
