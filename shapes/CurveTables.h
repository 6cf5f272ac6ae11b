#pragma once

#include <juce_core/juce_core.h>

#include <array>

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

// Linear lookup of a table at a phase in 0..1 (clamped; NaN reads as 0).
float tableValueAt(const CurveTable& table, double phase) noexcept;

// Tension bend of a depth: keeps 0 and 1, positive tension lowers the depths
// in between (the volume recovers sooner), negative raises them.
float tensionWarp(float depth, float tension) noexcept;
} // namespace Uvo
