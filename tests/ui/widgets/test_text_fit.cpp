// Fitting a text into a width by setting it smaller: proportional steps,
// measured again at each size found.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/widgets/text_fit.h"

namespace {

using quorvex::ui::FitTextSize;

TEST(TextFit, KeepsTheSizeThatFitsAndShrinksInProportionOtherwise) {
    const auto proportional = [](float size) { return 5.0f * size; };
    EXPECT_FLOAT_EQ(FitTextSize(14.0f, 100.0f, proportional), 14.0f);
    EXPECT_FLOAT_EQ(FitTextSize(14.0f, 70.0f, proportional), 14.0f) << "exactly as wide as the space";
    EXPECT_FLOAT_EQ(FitTextSize(14.0f, 35.0f, proportional), 7.0f);
}

TEST(TextFit, RoundedWidthsStillEndInsideTheSpace) {
    // Advances rounded up per size: the proportional share is not enough.
    const auto rounded = [](float size) { return 8.0f * std::ceil(size) + 2.0f; };
    const float size = FitTextSize(15.0f, 61.0f, rounded);
    EXPECT_GE(size, 1.0f);
    EXPECT_LE(rounded(size), 61.0f);
    EXPECT_GT(size, 6.0f) << "not smaller than it must be by more than a step";
}

TEST(TextFit, NothingFitsInNoRoom) {
    const auto proportional = [](float size) { return 5.0f * size; };
    EXPECT_FLOAT_EQ(FitTextSize(14.0f, 0.0f, proportional), 0.0f);
    EXPECT_FLOAT_EQ(FitTextSize(14.0f, -3.0f, proportional), 0.0f);
    EXPECT_FLOAT_EQ(FitTextSize(14.0f, 2.0f, proportional), 0.0f) << "below a pixel";
}

}  // namespace
