#include "shapes/CurveTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <vector>

namespace
{
const Uvo::CurveTable& table(int i) { return Uvo::factoryTable(i); }
} // namespace

TEST(FactoryCurves, BlockHoldsTheTwelveTablesBackToBack)
{
    const float* block = Uvo::getFactoryCurves();
    for (int i = 0; i < Uvo::numFactoryCurves; ++i)
        EXPECT_EQ(block + i * Uvo::curveTableSize, table(i).data()) << i;
}

TEST(FactoryCurves, EndpointsAndMidpoints)
{
    struct Case
    {
        int curve;
        float first, mid, last;
    };
    // Entry 0, entry 4096 (t = 0.5) and entry 8192 of every curve.
    const Case cases[] = {
        { 0, 1.0f, 0.0f, 0.0f },        { 1, 1.0f, 0.0f, 0.0f },      { 2, 1.0f, 0.04f, 0.0f },
        { 3, 1.0f, 0.285714f, 0.0f },   { 4, 1.0f, 0.5f, 0.0f },      { 5, 1.0f, 0.0f, 0.0f },
        { 6, 1.0f, 0.0f, 0.0f },        { 7, 1.0f, 0.259259f, 0.0f }, { 8, 1.0f, 0.458710f, 0.0f },
        { 9, 1.0f, 0.0f, 1.0f },        { 10, 1.0f, 0.5f, 0.0f },     { 11, 0.0f, 0.081633f, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Uvo::factoryCurveNames[c.curve]);
        EXPECT_FLOAT_EQ(table(c.curve)[0], c.first);
        EXPECT_NEAR(table(c.curve)[4096], c.mid, 1e-6);
        EXPECT_NEAR(table(c.curve)[8192], c.last, 1e-6);
    }
}

TEST(FactoryCurves, EveryDepthStaysWithinZeroAndOne)
{
    for (int i = 0; i < Uvo::numFactoryCurves; ++i)
        for (float d : table(i))
            ASSERT_TRUE(d >= 0.0f && d <= 1.0f) << Uvo::factoryCurveNames[i];
}

TEST(FactoryCurves, TwinHasItsSecondDip)
{
    const auto at = [](double t) { return table(5)[(size_t) std::lround(t * 8192.0)]; };
    EXPECT_EQ(at(0.34), 0.0f);
    EXPECT_EQ(at(0.49), 0.0f);
    EXPECT_NEAR(at(0.51), 0.75f, 1e-3);
    EXPECT_EQ(at(0.84), 0.0f);
}

TEST(FactoryCurves, OutOfRangeIndexPlaysRipple)
{
    for (int index : { -1, 12, 40 })
    {
        EXPECT_EQ(&table(index), &table(2)) << index;
        EXPECT_STREQ(Uvo::factoryCurveName(index), "Ripple");
    }
}

TEST(FactoryCurves, DescriptionClampsItsIndex)
{
    EXPECT_EQ(Uvo::curveDescription(-3), Uvo::curveDescription(0));
    EXPECT_EQ(Uvo::curveDescription(40), Uvo::curveDescription(11));
    EXPECT_TRUE(Uvo::curveDescription(0).startsWith(juce::String::fromUTF8("chute tr\xc3\xa8s courte")));
}

TEST(FactoryCurves, ConcurrentFirstCallsSeeOneBuiltBlock)
{
    // The block may already exist in this process; the calls still must agree.
    std::vector<std::future<const float*>> calls;
    for (int i = 0; i < 8; ++i)
        calls.push_back(std::async(std::launch::async, [] { return Uvo::getFactoryCurves(); }));
    const float* first = calls.front().get();
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].get(), first);
    EXPECT_EQ(first[0], 1.0f);
}

TEST(TableLookup, ClampsAndInterpolates)
{
    const auto& ripple = table(2);
    EXPECT_EQ(Uvo::tableValueAt(ripple, -0.3), ripple[0]);
    EXPECT_EQ(Uvo::tableValueAt(ripple, 1.0), ripple[8192]);
    EXPECT_EQ(Uvo::tableValueAt(ripple, 7.0), ripple[8192]);
    EXPECT_EQ(Uvo::tableValueAt(ripple, 0.5), ripple[4096]);
    EXPECT_EQ(Uvo::tableValueAt(ripple, std::nan("")), ripple[0]);

    const double between = (1000.0 + 0.25) / 8192.0;
    EXPECT_NEAR(Uvo::tableValueAt(ripple, between), ripple[1000] + 0.25f * (ripple[1001] - ripple[1000]), 1e-6);
}

TEST(TensionBend, KeepsEndsAndBendsBetween)
{
    struct Case
    {
        float depth, tension, expected;
    };
    const Case cases[] = {
        { 0.5f, 0.0f, 0.5f },           { 0.5f, 1.0f, 0.5f / 4.5f }, { 0.5f, -1.0f, 0.5f / 0.5625f },
        { 0.0f, 1.0f, 0.0f },           { 1.0f, 1.0f, 1.0f },        { 0.0f, -1.0f, 0.0f },
        { 1.0f, -1.0f, 1.0f },          { 0.3f, 0.0f, 0.3f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Uvo::tensionWarp(c.depth, c.tension), c.expected, 1e-6) << c.depth << " " << c.tension;
}
