#include "channel/channel_engine.h"

#include <cmath>

#include "common/calculation_error.h"

namespace tavrune::channel {

namespace {

constexpr double kGravity = 9.8;

// The step difference of an iteration, rounded to single as the stop test
// compares it.
float stepDifference(float newValue, float oldValue) {
    return toSingle(std::fabs(static_cast<double>(newValue) - static_cast<double>(oldValue)));
}

// Cz = single(R^(1/6) * (1/n)); the quotient 1/n is not rounded.
float chezyCoefficient(float R, float n) {
    return toSingle(power(R, 1.0 / 6.0) * divide(1.0, n));
}

}  // namespace

std::string_view flowStateWord(FlowState state) {
    switch (state) {
        case FlowState::Supercritical:
            return "急流";
        case FlowState::Subcritical:
            return "缓流";
        case FlowState::Critical:
            break;
    }
    return "临界流";
}

SectionGeometry sectionGeometry(float b, float h, float m) {
    const double bd = b;
    const double hd = h;
    const double md = m;
    SectionGeometry g;
    g.A = toSingle((hd * md + bd) * hd);
    g.s = std::sqrt(md * md + 1.0);
    g.chi = toSingle(2.0 * hd * g.s + bd);
    g.R = toSingle(divide(g.A, g.chi));
    return g;
}

float solveDischarge(float b, float h, float i, float n, float m) {
    const SectionGeometry g = sectionGeometry(b, h, m);
    const float Cz = chezyCoefficient(g.R, n);
    return toSingle(static_cast<double>(Cz) * g.A *
                    squareRoot(static_cast<double>(g.R) * static_cast<double>(i)));
}

float solveBedSlope(float Q, float b, float h, float n, float m) {
    const SectionGeometry g = sectionGeometry(b, h, m);
    const double Cz = chezyCoefficient(g.R, n);
    const double A = g.A;
    const double Qd = Q;
    return toSingle(divide(Qd * Qd, checked(A * A * (Cz * Cz) * g.R)));
}

float solveRoughness(float Q, float b, float h, float i, float m) {
    const SectionGeometry g = sectionGeometry(b, h, m);
    const double conveyance = power(g.R, 2.0 / 3.0) * g.A;
    return toSingle(divide(power(i, 0.5) * conveyance, Q));
}

float solveDepth(float Q, float b, float i, float n, float m, int maxSteps) {
    const double nQ = static_cast<double>(n) * static_cast<double>(Q);
    const float K = toSingle(divide(nQ * nQ, i));
    const double md = m;
    const double s = std::sqrt(md * md + 1.0);
    float hNew = toSingle(0.1);
    float hOld = 0.0f;
    int steps = 0;
    while (stepDifference(hNew, hOld) > kTolerance) {
        if (steps == maxSteps) fail();
        ++steps;
        hOld = hNew;
        const float chi = toSingle(2.0 * hOld * s + b);
        const float B = toSingle(hOld * md + b);
        hNew = toSingle(divide(power(K, 0.3) * power(chi, 0.4), B));
    }
    return hNew;
}

float solveBottomWidth(float Q, float h, float i, float n, float m, int maxSteps) {
    const double hd = h;
    const double md = m;
    const double nQ = static_cast<double>(n) * static_cast<double>(Q);
    const double s = std::sqrt(md * md + 1.0);
    float bNew = toSingle(60.0);
    for (int steps = 0;; ++steps) {
        if (steps == maxSteps) fail();
        const float bOld = bNew;
        const float A = toSingle((hd * md + bOld) * hd);
        const float chi = toSingle(2.0 * hd * s + bOld);
        const double rootI = squareRoot(i);
        const float F = toSingle(power(chi, 2.0 / 3.0) * nQ - power(A, 5.0 / 3.0) * rootI);
        const float first = toSingle(divide(2.0 * n * Q, power(chi, 1.0 / 3.0) * 3.0));
        const float D = toSingle(first - power(A, 2.0 / 3.0) * 5.0 * hd * rootI / 3.0);
        bNew = toSingle(bOld - divide(F, D));
        if (stepDifference(bNew, bOld) < kTolerance) return bNew;
    }
}

float criticalDepth(float Q, float b, float m, int maxSteps) {
    const double md = m;
    const double Qd = Q;
    const double QsquaredOverG = Qd * Qd / kGravity;
    float hkNew = toSingle(0.1);
    float hkOld = 0.0f;
    int steps = 0;
    while (stepDifference(hkNew, hkOld) > kTolerance) {
        if (steps == maxSteps) fail();
        ++steps;
        hkOld = hkNew;
        const float X = toSingle((2.0 * md * hkOld + b) * QsquaredOverG);
        const float Bm = toSingle(hkOld * md + b);
        hkNew = toSingle(divide(power(X, 1.0 / 3.0), Bm));
    }
    return hkNew;
}

float meanVelocity(float Q, float b, float h, float m) {
    const double hd = h;
    return toSingle(divide(Q, hd * (hd * m + b)));
}

FlowState flowState(float h, float hk) {
    if (h < hk) return FlowState::Supercritical;
    if (h > hk) return FlowState::Subcritical;
    return FlowState::Critical;
}

bool designIsValid(const UniformFlowCase& flow) {
    return flow.Q > 0 && flow.b > 0 && flow.i > 0 && flow.n > 0 && flow.n < 1 && flow.m >= 0 &&
           flow.i < 1 && flow.h > 0;
}

void solveQuantity(UniformFlowCase& flow, SolveFor solveFor) {
    switch (solveFor) {
        case SolveFor::None:
            return;
        case SolveFor::Discharge:
            flow.Q = solveDischarge(flow.b, flow.h, flow.i, flow.n, flow.m);
            return;
        case SolveFor::BottomWidth:
            flow.b = solveBottomWidth(flow.Q, flow.h, flow.i, flow.n, flow.m);
            return;
        case SolveFor::Depth:
            flow.h = solveDepth(flow.Q, flow.b, flow.i, flow.n, flow.m);
            return;
        case SolveFor::BedSlope:
            flow.i = solveBedSlope(flow.Q, flow.b, flow.h, flow.n, flow.m);
            return;
        case SolveFor::Roughness:
            flow.n = solveRoughness(flow.Q, flow.b, flow.h, flow.i, flow.m);
            return;
    }
}

}  // namespace tavrune::channel
