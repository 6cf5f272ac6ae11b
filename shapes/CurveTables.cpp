/*
 * Builds the twelve factory duck curves as depth tables from closed-form formulas and serves them
 * by index. factoryDepth gives the depth (0..1) of a curve at phase t; fill samples it at t = j /
 * 8192 for each of the 8193 entries of every table, and factoryBlock runs fill the first time any
 * accessor asks for the block. Names and descriptions are parallel arrays in the same order; names
 * fall back to the default curve, descriptions clamp the index.
 */
#include "shapes/CurveTables.h"

#include <cmath>

namespace Uvo
{
const char* const factoryCurveNames[numFactoryCurves] = {
    "Splash", "Snap", "Ripple", "Current", "Ledge", "Twin", "Gate", "Swell", "Drift", "Breath", "Surge", "Backwash",
};

const char* const factoryCurveDescriptions[numFactoryCurves] = {
    "chute tr\xc3\xa8s courte : ne lib\xc3\xa8re que l'attaque du kick",
    "courte et nerveuse, remont\xc3\xa9"
    "e rapide",
    "la pompe classique : chute nette, remont\xc3\xa9"
    "e rapide puis douce",
    "remont\xc3\xa9"
    "e en ligne droite",
    "palier : retombe \xc3\xa0 mi-hauteur, attend, puis remonte",
    "double pompe : une seconde baisse au milieu",
    "gate net : coup\xc3\xa9 pendant la premi\xc3\xa8re moiti\xc3\xa9",
    "en S, longue et ronde",
    "tr\xc3\xa8s douce, sur presque toute la dur\xc3\xa9"
    "e",
    "respiration : descend et remonte sans angle",
    "rampe : le niveau remonte sur toute la dur\xc3\xa9"
    "e",
    "inverse : le niveau baisse en approchant du temps",
};

double smoothstep(double a)
{
    a = juce::jlimit(0.0, 1.0, a);
    // Zero slope at both ends, and 0.5 maps to 0.25 * 2 = 0.5.
    return a * a * (3.0 - 2.0 * a);
}

double expDecay(double f, double b)
{
    f = juce::jlimit(0.0, 1.0, f);
    const double end = std::exp(-b);
    // Rescaled so that f = 0 gives 1 and f = 1 gives 0; with b = 4 and f = 0.5: (0.1353 - 0.0183)
    // / 0.9817 ≈ 0.119.
    return (std::exp(-b * f) - end) / (1.0 - end);
}

namespace
{
double square(double x) { return x * x; }

// A dip that holds full depth until `start`, then falls over `length` along `fall`.
template <typename Fall> double heldFall(double t, double start, double length, Fall fall)
{
    if (t < start)
        return 1.0;
    const double f = (t - start) / length;
    // Past the end of the fall the depth is exactly 0, whatever fall(1) returns. Curve 0 (start
    // 0.03, length 0.15) at t = 0.105 gives f = 0.5.
    return f >= 1.0 ? 0.0 : fall(f);
}

double factoryDepth(int curve, double t)
{
    constexpr double pi = 3.14159265358979323846;
    const auto quadratic = [](double f) { return square(1.0 - f); };

    switch (curve)
    {
    case 0:
        return heldFall(t, 0.03, 0.15, [](double f) { return expDecay(f, 4.0); });
    case 1:
        return heldFall(t, 0.05, 0.3, [](double f) { return expDecay(f, 3.0); });
    case 2:
        return heldFall(t, 0.02, 0.6, quadratic);
    case 3:
        return heldFall(t, 0.0, 0.7, [](double f) { return 1.0 - f; });
    case 4:
        // A ledge: the depth falls from 1 to 0.5 over 0.08..0.16, holds until 0.5, then falls to 0
        // by 0.62.
        if (t < 0.08)
            return 1.0;
        if (t < 0.16)
            return 1.0 - 0.5 * smoothstep((t - 0.08) / 0.08);
        if (t < 0.5)
            return 0.5;
        if (t < 0.62)
            return 0.5 * (1.0 - smoothstep((t - 0.5) / 0.12));
        return 0.0;
    case 5:
        // The first dip reaches 0 at 0.33; the depth then rises to 0.75 over 0.5..0.51 and falls
        // back to 0 by 0.83.
        if (t < 0.5)
            return heldFall(t, 0.01, 0.32, quadratic);
        if (t < 0.51)
            return 0.75 * smoothstep((t - 0.5) / 0.01);
        return 0.75 * heldFall(t, 0.51, 0.32, quadratic);
    case 6:
        return t < 0.45 ? 1.0 : 1.0 - smoothstep((t - 0.45) / 0.05);
    case 7:
        return heldFall(t, 0.1, 0.6, [](double f) { return 1.0 - smoothstep(f); });
    case 8:
        return heldFall(t, 0.0, 0.95, [&](double f) { return (std::cos(pi * f) + 1.0) / 2.0; });
    case 9:
        // Not held: full depth at both t = 0 and t = 1, none at t = 0.5.
        return (std::cos(2.0 * pi * t) + 1.0) / 2.0;
    case 10:
        return 1.0 - t;
    case 11:
        return t < 0.3 ? 0.0 : square((t - 0.3) / 0.7);
    // fill only passes 0..11, so this case is not reached from fill.
    default:
        return 0.0;
    }
}

struct FactoryBlock
{
    std::array<CurveTable, numFactoryCurves> tables {};
};

static_assert(sizeof(FactoryBlock) == sizeof(float) * curveTableSize * numFactoryCurves,
              "factory tables must lie back to back");

void fill(FactoryBlock& b) noexcept
{
    for (int i = 0; i < numFactoryCurves; ++i)
        for (int j = 0; j < curveTableSize; ++j)
        {
            // Entry 8192 gives t = 1 exactly, the very end of the cycle.
            const double t = juce::jlimit(0.0, 1.0, j * (1.0 / 8192.0));
            b.tables[(size_t) i][(size_t) j] = (float) factoryDepth(i, t);
        }
}

const FactoryBlock& factoryBlock()
{
    // Filled in place (the block is too large for a thread's stack), once and
    // thread-safely through the static initialisation of `built`; it lives
    // until the module is unloaded.
    static FactoryBlock block;
    // The comma expression runs fill once, inside the initialisation of built.
    static const bool built = (fill(block), true);
    juce::ignoreUnused(built);
    return block;
}

bool isFactoryIndex(int index) { return index >= 0 && index < numFactoryCurves; }
} // namespace

const float* getFactoryCurves() { return factoryBlock().tables[0].data(); }

const CurveTable& factoryTable(int index)
{
    // An index outside 0..11 falls back to defaultFactoryCurve.
    return factoryBlock().tables[(size_t) (isFactoryIndex(index) ? index : defaultFactoryCurve)];
}

const char* factoryCurveName(int index)
{
    return factoryCurveNames[isFactoryIndex(index) ? index : defaultFactoryCurve];
}

juce::String curveDescription(int index)
{
    // Clamped rather than replaced: -1 reads description 0, 12 reads description 11.
    return juce::String::fromUTF8(factoryCurveDescriptions[juce::jlimit(0, numFactoryCurves - 1, index)]);
}

} // namespace Uvo
