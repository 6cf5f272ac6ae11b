#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>

namespace Uvo
{
// Duck depth over one cycle: entry j is the depth at phase j / 8192, entry
// 8192 the depth at the very end of the cycle. 0 is no dip, 1 a full dip.
constexpr int curveTableSize = 8193;
constexpr int curveTableLast = curveTableSize - 1;
using CurveTable = std::array<float, curveTableSize>;

constexpr int numFactoryCurves = 12;
constexpr int defaultFactoryCurve = 2; // "Ripple"

extern const char* const factoryCurveNames[numFactoryCurves];
extern const char* const factoryCurveDescriptions[numFactoryCurves]; // UTF-8

// The shared block of the twelve factory tables, back to back (curve i's entry
// j is element i * 8193 + j). Built once per process, thread-safely, on the
// first call; read-only afterwards.
const float* getFactoryCurves();

// Factory table by index; an index outside 0..11 selects "Ripple".
const CurveTable& factoryTable(int index);

// Factory curve name by index, with the same fallback to "Ripple".
const char* factoryCurveName(int index);

// Description of a factory curve; the index is clamped to 0..11.
juce::String curveDescription(int index);

double smoothstep(double a);
double expDecay(double f, double b);

// Linear interpolation of a table at a phase known to lie in 0..1. The engine
// calls it directly where its phases cannot leave that range; everything else
// goes through tableValueAt.
inline float tableValueInRange(const CurveTable& table, float phase) noexcept
{
    const float pos = phase * 8192.0f;
    const int index = (int) pos;
    if (index >= curveTableLast) // a phase just below 1 can round up to 1 as a float
        return table[(size_t) curveTableLast];
    const float below = table[(size_t) index];
    return below + (table[(size_t) index + 1] - below) * (pos - (float) index);
}

// Linear lookup of a table at any phase: clamped to 0..1, NaN reads as 0. The
// engine, the curve view and the tests all read the tables through this.
inline float tableValueAt(const CurveTable& table, double phase) noexcept
{
    float p = (float) phase;
    if (!(p > 0.0f)) // written so that NaN fails the test and reads as phase 0
        p = 0.0f;
    else if (p > 1.0f)
        p = 1.0f;
    return tableValueInRange(table, p);
}

// The factor of the tension bend, 2^(3 * tension): 1 at no tension, 8 at the
// top. The engine computes it once while the tension rests.
inline float tensionFactor(float tension) noexcept { return std::exp2(3.0f * tension); }

// Tension bend of a depth by a factor from tensionFactor.
inline float tensionWarpWithFactor(float depth, float factor) noexcept
{
    const float denominator = (1.0f - depth) * factor + depth;
    return denominator > 0.0f ? depth / denominator : 0.0f;
}

// Tension bend of a depth: keeps 0 and 1, positive tension lowers the depths in
// between (the volume recovers sooner), negative raises them.
inline float tensionWarp(float depth, float tension) noexcept
{
    return tensionWarpWithFactor(depth, tensionFactor(tension));
}
} // namespace Uvo
