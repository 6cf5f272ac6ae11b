/*
 * Checks the factory curve tables through their public accessors. The tests cover the layout of
 * the shared block, values at fixed entries against closed-form shaping formulas, the [0, 1] depth
 * range, names and descriptions, the handling of out-of-range indices, one block under concurrent
 * first calls, interpolated lookup and tension bending. Entry j of a table stands for position t =
 * j / 8192, so entry 4096 is t = 0.5 and entry 8192 is the end. The tests reach the data both by
 * pointer arithmetic on getFactoryCurves and through factoryTable, and expect the two to agree.
 */
#include "shapes/CurveTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <vector>

namespace
{
// Shorthand used throughout; the out-of-range tests also pass negative and too-large indices
// through it.
const Uvo::CurveTable& table(int i) { return Uvo::factoryTable(i); }
} // namespace

TEST(FactoryCurves, BlockHoldsTheTwelveTablesBackToBack)
{
    // Table i must start exactly i * curveTableSize floats into the block, so pointer arithmetic
    // on the block and factoryTable reach the same memory.
    const float* block = Uvo::getFactoryCurves();
    for (int i = 0; i < Uvo::numFactoryCurves; ++i)
        EXPECT_EQ(block + i * Uvo::curveTableSize, table(i).data()) << i;
}

TEST(FactoryCurves, EndpointsAndMidpoints)
{
    // One row per curve: the depth expected at the start, at the middle and at the end of the
    // table.
    struct Case
    {
        int curve;
        float first, mid, last;
    };
    // Entry 0, entry 4096 (t = 0.5) and entry 8192 of every curve.
    const Case cases[] = {
        { 0, 1.0f, 0.0f, 0.0f },      { 1, 1.0f, 0.0f, 0.0f }, { 2, 1.0f, 0.04f, 0.0f }, { 3, 1.0f, 0.285714f, 0.0f },
        { 4, 1.0f, 0.5f, 0.0f },      { 5, 1.0f, 0.0f, 0.0f }, { 6, 1.0f, 0.0f, 0.0f },  { 7, 1.0f, 0.259259f, 0.0f },
        { 8, 1.0f, 0.458710f, 0.0f }, { 9, 1.0f, 0.0f, 1.0f }, { 10, 1.0f, 0.5f, 0.0f }, { 11, 0.0f, 0.081633f, 1.0f },
    };
    for (const auto& c : cases)
    {
        // Labels each failure with the curve's name rather than its index.
        SCOPED_TRACE(Uvo::factoryCurveNames[c.curve]);
        EXPECT_FLOAT_EQ(table(c.curve)[0], c.first);
        // The midpoints are written to six places, hence the 1e-6 tolerance; curve 3 at t = 0.5
        // gives 1 - 0.5 / 0.7 = 0.2857142..., and curve 7 gives 1 - smoothstep(0.4 / 0.6) = 1 -
        // 0.740741 = 0.259259.
        EXPECT_NEAR(table(c.curve)[4096], c.mid, 1e-6);
        EXPECT_NEAR(table(c.curve)[8192], c.last, 1e-6);
    }
}

TEST(FactoryCurves, ValuesInsideTheMovingRegions)
{
    using Uvo::expDecay;
    using Uvo::smoothstep;
    const double pi = 3.14159265358979323846;
    struct Case
    {
        int curve;
        int entry;
        double expected;
    };
    // Maps a table entry to its curve position: entry 4096 gives 0.5.
    const auto t = [](int j) { return j / 8192.0; };
    // Each expected value is worked out in double and rounded once to float, and the loop below
    // compares with EXPECT_EQ, so the table must be built from these same double formulas. For
    // example, curve 3 at entry 2000 has t = 0.244140625 and depth 1 - t / 0.7 ≈ 0.651228.
    const Case cases[] = {
        { 0, 819, expDecay((t(819) - 0.03) / 0.15, 4.0) },
        { 1, 1638, expDecay((t(1638) - 0.05) / 0.3, 3.0) },
        { 2, 1000, std::pow(1.0 - (t(1000) - 0.02) / 0.6, 2.0) },
        { 3, 2000, 1.0 - t(2000) / 0.7 },
        { 4, 983, 1.0 - 0.5 * smoothstep((t(983) - 0.08) / 0.08) },
        { 4, 4588, 0.5 * (1.0 - smoothstep((t(4588) - 0.5) / 0.12)) },
        { 5, 1200, std::pow(1.0 - (t(1200) - 0.01) / 0.32, 2.0) },
        { 5, 4140, 0.75 * smoothstep((t(4140) - 0.5) / 0.01) },
        { 5, 5000, 0.75 * std::pow(1.0 - (t(5000) - 0.51) / 0.32, 2.0) },
        { 6, 3891, 1.0 - smoothstep((t(3891) - 0.45) / 0.05) },
        { 7, 3000, 1.0 - smoothstep((t(3000) - 0.1) / 0.6) },
        { 8, 6000, (std::cos(pi * t(6000) / 0.95) + 1.0) / 2.0 },
        { 9, 2048, (std::cos(2.0 * pi * t(2048)) + 1.0) / 2.0 },
        { 10, 1234, 1.0 - t(1234) },
        { 11, 7000, std::pow((t(7000) - 0.3) / 0.7, 2.0) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(table(c.curve)[(size_t) c.entry], (float) c.expected)
            << Uvo::factoryCurveNames[c.curve] << " entry " << c.entry;
}

TEST(FactoryCurves, ShapingHelpersClampTheirInput)
{
    struct Case
    {
        double a, expected;
    };
    // The values match 3a² - 2a³ inside [0, 1], e.g. 0.25 gives 0.1875 - 0.03125 = 0.15625; inputs
    // below 0 give 0 and inputs above 1 give 1.
    for (const auto& c : { Case { -1.0, 0.0 }, Case { 0.0, 0.0 }, Case { 0.25, 0.15625 }, Case { 0.5, 0.5 },
                           Case { 1.0, 1.0 }, Case { 3.0, 1.0 } })
        EXPECT_DOUBLE_EQ(Uvo::smoothstep(c.a), c.expected) << c.a;

    // expDecay is 1 at or below 0 and 0 at or above 1. Between them, the check on the last line
    // pins it to (e^(-k·x) - e^(-k)) / (1 - e^(-k)).
    EXPECT_DOUBLE_EQ(Uvo::expDecay(-2.0, 4.0), 1.0);
    EXPECT_DOUBLE_EQ(Uvo::expDecay(0.0, 4.0), 1.0);
    EXPECT_NEAR(Uvo::expDecay(1.0, 4.0), 0.0, 1e-15);
    EXPECT_NEAR(Uvo::expDecay(5.0, 4.0), 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(Uvo::expDecay(0.5, 3.0), (std::exp(-1.5) - std::exp(-3.0)) / (1.0 - std::exp(-3.0)));
}

TEST(FactoryCurves, NamesAndDescriptions)
{
    const char* names[] = { "Splash", "Snap",  "Ripple", "Current", "Ledge", "Twin",
                            "Gate",   "Swell", "Drift",  "Breath",  "Surge", "Backwash" };
    // Descriptions are UTF-8 byte escapes. A literal is split wherever an escape is followed by a
    // letter such as "e", which C++ would otherwise read as more hex digits of the same escape.
    const char* descriptions[] = {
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
    for (int i = 0; i < Uvo::numFactoryCurves; ++i)
    {
        EXPECT_STREQ(Uvo::factoryCurveNames[i], names[i]);
        // The comparison goes through juce::String::fromUTF8, so curveDescription must return the
        // decoded text, not the raw bytes.
        EXPECT_EQ(Uvo::curveDescription(i), juce::String::fromUTF8(descriptions[i])) << i;
    }
}

TEST(FactoryCurves, EveryDepthStaysWithinZeroAndOne)
{
    // ASSERT ends the test at the first bad entry instead of reporting thousands.
    for (int i = 0; i < Uvo::numFactoryCurves; ++i)
        for (float d : table(i))
            ASSERT_TRUE(d >= 0.0f && d <= 1.0f) << Uvo::factoryCurveNames[i];
}

TEST(FactoryCurves, TwinHasItsSecondDip)
{
    // Rounds a position to the nearest entry of table 5; 0.51 gives 4177.92, so entry 4178.
    const auto at = [](double t) { return table(5)[(size_t) std::lround(t * 8192.0)]; };
    // 0.34 and 0.84 lie past the ends of the two falls (0.01 + 0.32 and 0.51 + 0.32), so the depth
    // must be exactly zero there and not the squared term rising again.
    EXPECT_EQ(at(0.34), 0.0f);
    EXPECT_EQ(at(0.49), 0.0f);
    EXPECT_NEAR(at(0.51), 0.75f, 1e-3);
    EXPECT_EQ(at(0.84), 0.0f);
}

TEST(FactoryCurves, OutOfRangeIndexPlaysRipple)
{
    for (int index : { -1, 12, 40 })
    {
        // Any index outside 0..11 returns the very same table object as index 2, and the same
        // name.
        EXPECT_EQ(&table(index), &table(2)) << index;
        EXPECT_STREQ(Uvo::factoryCurveName(index), "Ripple");
    }
}

TEST(FactoryCurves, DescriptionClampsItsIndex)
{
    // Descriptions clamp to the nearer end instead: -3 reads entry 0 and 40 reads entry 11.
    EXPECT_EQ(Uvo::curveDescription(-3), Uvo::curveDescription(0));
    EXPECT_EQ(Uvo::curveDescription(40), Uvo::curveDescription(11));
    EXPECT_TRUE(Uvo::curveDescription(0).startsWith(juce::String::fromUTF8("chute tr\xc3\xa8s courte")));
}

// Also run alone in a process of its own (see the test list), where these are
// the very first calls.
TEST(FactoryCurves, ConcurrentFirstCallsSeeOneBuiltBlock)
{
    std::vector<std::future<const float*>> calls;
    // Eight threads race on the first call; every thread must get the same pointer.
    for (int i = 0; i < 8; ++i)
        calls.push_back(std::async(std::launch::async, [] { return Uvo::getFactoryCurves(); }));
    const float* first = calls.front().get();
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].get(), first);
    // Reads through the raced pointer, so a thread that got the block early must still see it
    // fully written.
    for (int i = 0; i < Uvo::numFactoryCurves; ++i)
        EXPECT_EQ(first[i * Uvo::curveTableSize + 8192], table(i)[8192]);
    EXPECT_EQ(first[11 * Uvo::curveTableSize + 8192], 1.0f); // the last entry written
}

TEST(TableLookup, ClampsAndInterpolates)
{
    const auto& ripple = table(2);
    // Positions below 0 clamp to the first entry, positions above 1 to the last, and NaN lands on
    // entry 0.
    EXPECT_EQ(Uvo::tableValueAt(ripple, -0.3), ripple[0]);
    EXPECT_EQ(Uvo::tableValueAt(ripple, 1.0), ripple[8192]);
    EXPECT_EQ(Uvo::tableValueAt(ripple, 7.0), ripple[8192]);
    EXPECT_EQ(Uvo::tableValueAt(ripple, 0.5), ripple[4096]);
    EXPECT_EQ(Uvo::tableValueAt(ripple, std::nan("")), ripple[0]);

    // Position 1000.25 entries in: the lookup must return entry 1000 plus a quarter of the step to
    // entry 1001.
    const double between = (1000.0 + 0.25) / 8192.0;
    EXPECT_NEAR(Uvo::tableValueAt(ripple, between), ripple[1000] + 0.25f * (ripple[1001] - ripple[1000]), 1e-6);
}

TEST(TensionBend, KeepsEndsAndBendsBetween)
{
    struct Case
    {
        float depth, tension, expected;
    };
    // Tension 0 leaves the depth unchanged, and depths 0 and 1 stay fixed for any tension. Tension
    // 1 bends 0.5 down to 0.5 / 4.5 ≈ 0.111; tension -1 bends it up to 0.5 / 0.5625 ≈ 0.889.
    const Case cases[] = {
        { 0.5f, 0.0f, 0.5f }, { 0.5f, 1.0f, 0.5f / 4.5f }, { 0.5f, -1.0f, 0.5f / 0.5625f }, { 0.0f, 1.0f, 0.0f },
        { 1.0f, 1.0f, 1.0f }, { 0.0f, -1.0f, 0.0f },       { 1.0f, -1.0f, 1.0f },           { 0.3f, 0.0f, 0.3f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Uvo::tensionWarp(c.depth, c.tension), c.expected, 1e-6) << c.depth << " " << c.tension;
}
