// The shared fixed-point iteration, table interpolation and failure reasons.
#include "common/fixed_point.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "common/calculation_error.h"
#include "common/interpolation.h"
#include "common/open_channel.h"

namespace tavrune {
namespace {

// x ↦ x/2 + 1 settles at 2; from 0 the steps are 1, 1.5, 1.75, ...
float halfwayToTwo(float x) {
    return toSingle(x / 2.0 + 1.0);
}

TEST(FixedPoint, StopsOnTheFirstStepWithinTheTolerance) {
    // Differences 1, 0.5, 0.25, 0.125: the fourth step is the first ≤ 0.125.
    const FixedPoint<float> run = iterateFixedPoint(0.0f, halfwayToTwo, 0.125f);
    EXPECT_EQ(run.steps, 4);
    EXPECT_EQ(run.value, 1.875f);
    EXPECT_EQ(run.previous, 1.75f);
    // Strictly below: one step more.
    EXPECT_EQ(iterateFixedPoint(0.0f, halfwayToTwo, 0.125f, kStepBound, StopTest::Below).steps, 5);
}

TEST(FixedPoint, RunningOutOfStepsFailsWithAReason) {
    EXPECT_EQ(iterateFixedPoint(0.0f, halfwayToTwo, 0.125f, 4).value, 1.875f);
    try {
        iterateFixedPoint(0.0f, halfwayToTwo, 0.125f, 3);
        FAIL() << "three steps are not enough";
    } catch (const CalculationError& e) {
        EXPECT_NE(e.reason().find("no fixed point within 3 steps"), std::string::npos)
            << e.reason();
    }
    // A two-value cycle never settles.
    EXPECT_THROW(iterateFixedPoint(
                     0.0, [](double x) { return 1.0 - x; }, 1e-9),
                 CalculationError);
}

TEST(FixedPoint, UpdateIsCalledOncePerStepInOrder) {
    std::vector<float> seen;
    iterateFixedPoint(
        0.0f,
        [&](float x) {
            seen.push_back(x);
            return halfwayToTwo(x);
        },
        0.25f);
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 1.0f, 1.5f}));
}

TEST(CalculationErrorReason, NamesTheStepTheValueAndTheFunction) {
    const struct {
        const char* name;
        double (*run)();
        const char* reason;
    } rows[] = {
        {"division", [] { return divide(1.0, 0.0); }, "division by zero (1 / 0) in "},
        {"root", [] { return squareRoot(-2.5); }, "square root of a negative number (-2.5) in "},
        {"power", [] { return power(-8.0, 0.5); },
         "negative base to a fractional power (-8 ^ 0.5)"},
        {"single", [] { return static_cast<double>(toSingle(1e39)); },
         "value beyond single precision (1e+39)"},
        {"single, negative", [] { return static_cast<double>(toSingle(-1e39)); },
         "value beyond single precision (-1e+39)"},
        {"single of infinity",
         [] { return static_cast<double>(toSingle(std::numeric_limits<double>::infinity())); },
         "value not finite"},
        {"single of NaN",
         [] { return static_cast<double>(toSingle(std::numeric_limits<double>::quiet_NaN())); },
         "value not finite"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.run();
            ADD_FAILURE() << "no failure";
        } catch (const CalculationError& e) {
            EXPECT_EQ(e.reason().rfind(row.reason, 0), 0u) << e.reason();
            // The function of the failing step, not of the helper.
            EXPECT_NE(e.reason().find("tavrune::"), std::string::npos) << e.reason();
            EXPECT_EQ(e.reason().find("calculation_error.h"), std::string::npos) << e.reason();
        }
    }
    try {
        require(false, "b > 0");
    } catch (const CalculationError& e) {
        EXPECT_EQ(e.reason().rfind("b > 0 in ", 0), 0u) << e.reason();
    }
}

TEST(CalculationErrorReason, SingleQuotientIsTheSingleOfTheCheckedDivision) {
    // The same single, or the same failure with the same reason, as
    // toSingle(divide(a, b)).
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, double> cases[] = {
        {1.0, 3.0},      {-2.0, 7.0},  {1e-300, 1e10}, {1.0, 0.0}, {0.0, 0.0}, {-1.0, -0.0},
        {1e300, 1e-300}, {1e300, 1.0}, {-1e39, 1.0},   {nan, 1.0}, {1.0, inf}, {inf, inf},
    };
    const auto outcome = [](auto run) -> std::string {
        try {
            const float f = run();
            return "value " + reasonNumber(f);
        } catch (const CalculationError& e) {
            return e.reason();
        }
    };
    for (const auto& [a, b] : cases) {
        SCOPED_TRACE(testing::Message() << a << " / " << b);
        const std::string quotient = outcome([&] { return singleQuotient(a, b); });
        const std::string pair = outcome([&] { return toSingle(divide(a, b)); });
        EXPECT_EQ(quotient, pair);
    }
}

// ---------------------------------------------------------------- interpolation

const std::vector<TablePoint> kTable{{1.0f, 10.0f}, {2.0f, 20.0f}, {4.0f, 10.0f}};

TEST(InterpolateTable, InsideBracketsAndOutside) {
    const struct {
        const char* name;
        double x;
        double expected;
    } rows[] = {
        {"below", 0.5, -1.0},       {"first point", 1.0, 10.0},  {"first bracket", 1.5, 15.0},
        {"inner point", 2.0, 20.0}, {"last bracket", 3.0, 15.0}, {"last point", 4.0, 10.0},
        {"above", 4.5, -1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const TableAnchor anchor : {TableAnchor::Lower, TableAnchor::Upper}) {
            for (const TableArithmetic arithmetic :
                 {TableArithmetic::Double, TableArithmetic::SingleEachStep}) {
                EXPECT_EQ(interpolateTable(kTable, row.x, -1.0, anchor, arithmetic), row.expected);
            }
        }
    }
}

TEST(InterpolateTable, AnchorAndArithmeticKeepEachCallersRounding) {
    const std::vector<TablePoint> table{{0.0f, 0.1f}, {3.0f, 0.2f}};
    const double y0 = 0.1f, y1 = 0.2f;
    const double x = 1.0;
    const double lower = y0 - (y0 - y1) * (0.0 - x) / (0.0 - 3.0);
    const double upper = y1 + (y0 - y1) * (x - 3.0) / (0.0 - 3.0);
    EXPECT_EQ(interpolateTable(table, x, 0.0, TableAnchor::Lower), lower);
    EXPECT_EQ(interpolateTable(table, x, 0.0, TableAnchor::Upper), upper);
    const float rise = static_cast<float>(y0 - y1);
    const float offset = static_cast<float>(0.0 - x);
    const float product = static_cast<float>(static_cast<double>(rise) * offset);
    const float share = static_cast<float>(product / static_cast<double>(-3.0f));
    EXPECT_EQ(interpolateTable(table, x, 0.0, TableAnchor::Lower, TableArithmetic::SingleEachStep),
              static_cast<double>(static_cast<float>(y0 - share)));
}

TEST(InterpolateTable, EqualNeighboursAroundXFail) {
    const std::vector<TablePoint> table{{1.0f, 1.0f}, {2.0f, 2.0f}, {2.0f, 3.0f}, {3.0f, 4.0f}};
    EXPECT_THROW(interpolateTable(table, 2.0, 0.0), CalculationError);
    EXPECT_EQ(interpolateTable(table, 1.5, 0.0), 1.5);
}

// ---------------------------------------------------------------- shared constants

TEST(OpenChannel, TwoGravityIsTheLiteralTheFormulasUsed) {
    EXPECT_EQ(kTwoGravity, 19.6);
    EXPECT_EQ(std::sqrt(kTwoGravity), std::sqrt(19.6));
}

}  // namespace
}  // namespace tavrune
