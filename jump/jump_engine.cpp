#include "jump/jump_engine.h"

#include <cmath>

#include "common/calculation_error.h"

namespace tavrune {

namespace {

constexpr double kGravity = 9.8;
constexpr double kOneThird = 1.0 / 3.0;
constexpr double kRectangularLengthFactor = 6.9;
constexpr double kTrapezoidalLengthFactor = 5.0;
constexpr double kWideningExponent = 0.25;
constexpr float kSearchStep = 0.0001f;
constexpr float kCriticalDepthStart = 0.1f;
constexpr float kCriticalDepthTolerance = 0.00001f;
constexpr double kDiffusingLengthFactor = 0.077;
constexpr double kPi = 3.14159;
constexpr float kOutletDepthStart = 1.0f;
constexpr float kOutletDepthTolerance = 0.0001f;

// |a − b| rounded to single precision: the stopping tests compare in single.
float singleDifference(float a, float b) {
    return toSingle(std::fabs(static_cast<double>(a) - static_cast<double>(b)));
}

}  // namespace

float trapezoidMomentum(float discharge, float bottomWidth, float sideSlope, float depth) {
    const double Q = discharge;
    const double b = bottomWidth;
    const double m = sideSlope;
    const double h = depth;
    const float area = toSingle((b + m * h) * h);
    const float centroid = toSingle(divide((2.0 * m * h + 3.0 * b) * (h / 6.0), b + m * h));
    return toSingle(divide(Q * Q, kGravity * area) + static_cast<double>(area) * centroid);
}

float trapezoidCriticalDepth(float discharge, float bottomWidth, float sideSlope, int* updates) {
    const double Q = discharge;
    const double b = bottomWidth;
    const double m = sideSlope;
    float h = kCriticalDepthStart;
    int count = 0;
    for (;;) {
        if (count == kCriticalDepthUpdateCap) fail();
        ++count;
        const float top = toSingle((b + 2.0 * m * h) * (Q * Q / kGravity));
        const float width = toSingle(b + m * h);
        const float next = toSingle(divide(power(top, kOneThird), width));
        const float difference = singleDifference(next, h);
        h = next;
        if (difference <= kCriticalDepthTolerance) break;
    }
    if (updates != nullptr) *updates = count;
    return h;
}

JumpResult rectangularJump(float discharge, float bottomWidth, float depth) {
    const double h = depth;
    const float q = toSingle(divide(discharge, bottomWidth));
    const double qq = static_cast<double>(q) * q;
    const float hk = toSingle(power(qq / kGravity, kOneThird));
    const double root = squareRoot(1.0 + divide(8.0 * power(q, 2.0), kGravity * power(h, 3.0)));
    const float conjugate = toSingle((h / 2.0) * (root - 1.0));

    JumpResult result;
    result.depth = conjugate;
    result.criticalDepth = hk;
    if (depth < hk) {
        result.sideWord = kAfterJump;
        result.length = toSingle(kRectangularLengthFactor * (conjugate - h));
    } else {
        result.sideWord = kBeforeJump;
        result.length = toSingle(kRectangularLengthFactor * (h - conjugate));
    }
    return result;
}

JumpResult trapezoidalJump(float discharge, float bottomWidth, float sideSlope, float depth) {
    const float hk = trapezoidCriticalDepth(discharge, bottomWidth, sideSlope);
    const float criticalMomentum = trapezoidMomentum(discharge, bottomWidth, sideSlope, hk);
    const bool givenBeforeJump = depth < hk;
    const float step = givenBeforeJump ? kSearchStep : -kSearchStep;
    const float target = trapezoidMomentum(discharge, bottomWidth, sideSlope, depth);

    float x = hk;
    float current = criticalMomentum;
    float previous = current;
    long steps = 0;
    do {
        if (steps == kTrapezoidSearchStepCap) fail();
        ++steps;
        previous = current;
        const float moved = toSingle(static_cast<double>(x) + step);
        if (moved == x) fail();       // the step no longer moves x: the search cannot end
        if (!(moved > 0.0f)) fail();  // past zero depth no conjugate depth is left to find
        x = moved;
        current = trapezoidMomentum(discharge, bottomWidth, sideSlope, x);
    } while (!(current >= target));

    // Linear interpolation between the last two steps:
    //   depth = (x − s) + s·(J_prev − J(h))/(J_prev − J(x)), in that order.
    // When the last step left J unchanged (only possible on the first step,
    // with J(h) at or below J(hk) in single precision: h is critical in
    // effect) the division would be 0/0 or by zero; the conjugate of a
    // critical depth is hk itself, the step's start.
    const double s = step;
    const double rise = static_cast<double>(previous) - current;
    const double offset =
        rise == 0.0 ? 0.0 : divide(s * (static_cast<double>(previous) - target), rise);
    const float conjugate = toSingle((static_cast<double>(x) - s) + offset);

    const float before = givenBeforeJump ? depth : conjugate;
    const float after = givenBeforeJump ? conjugate : depth;
    const double b = bottomWidth;
    const double m = sideSlope;
    const float widthBefore = toSingle(b + 2.0 * m * before);
    const float widthAfter = toSingle(b + 2.0 * m * after);
    const double widening = power(
        divide(static_cast<double>(widthAfter) - widthBefore, widthBefore), kWideningExponent);

    JumpResult result;
    result.depth = conjugate;
    result.criticalDepth = hk;
    result.sideWord = givenBeforeJump ? kAfterJump : kBeforeJump;
    result.length = toSingle(kTrapezoidalLengthFactor * after * (1.0 + widening));
    return result;
}

JumpResult diffusingJump(float discharge, float inletWidth, float diffuseAngle, float depth,
                         int* updates) {
    const double Q = discharge;
    const double b1 = inletWidth;
    const double h = depth;

    const float froude = toSingle(divide(Q, b1 * h * squareRoot(kGravity * h)));
    require(froude > 1.0f);
    const float cot = toSingle(divide(1.0, std::tan(diffuseAngle / 180.0 * kPi)));
    const float length =
        toSingle(power(static_cast<double>(froude) * cot, 1.5) * (kDiffusingLengthFactor * h));
    const float k = toSingle(4.0 * Q * Q / kGravity);
    const float outletWidth = toSingle(b1 + divide(2.0 * length, cot));

    const double b2 = outletWidth;
    const double inletTerm = divide(1.0, b1 * h);
    float h2 = kOutletDepthStart;
    int count = 0;
    for (;;) {
        const double outletTerm = divide(1.0, b2 * h2);
        const float next =
            toSingle(squareRoot(h * h - divide(k * (outletTerm - inletTerm), b2 + b1)));
        ++count;
        if (count > kOutletDepthUpdateCap) fail();
        const float difference = singleDifference(next, h2);
        h2 = next;
        if (difference <= kOutletDepthTolerance) break;
    }
    if (updates != nullptr) *updates = count;

    JumpResult result;
    result.depth = h2;
    result.length = length;
    result.outletWidth = outletWidth;
    return result;
}

}  // namespace tavrune
