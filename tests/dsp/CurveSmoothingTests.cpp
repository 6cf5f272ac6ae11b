#include "shapes/CurveSmoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using Uvo::CurveTable;

constexpr int period = 8192;

const CurveTable& factory(int index) { return Uvo::factoryTable(index); }

std::unique_ptr<CurveTable> randomTable(int seed)
{
    juce::Random random(seed);
    auto table = std::make_unique<CurveTable>();
    for (auto& v : *table)
        v = random.nextFloat();
    return table;
}

// Straightforward three passes of a centred circular window, summed afresh at
// every entry: slow, but obviously what the smoothing is meant to compute.
std::vector<double> referenceSmooth(const CurveTable& source, int r)
{
    std::vector<double> a(source.begin(), source.begin() + period), b(period);

    for (int pass = 0; pass < 3; ++pass)
    {
        for (int j = 0; j < period; ++j)
        {
            double sum = 0.0;
            for (int k = j - r; k <= j + r; ++k)
                sum += a[static_cast<size_t>(((k % period) + period) % period)];
            b[static_cast<size_t>(j)] = sum / (2 * r + 1);
        }
        std::swap(a, b);
    }

    return a;
}

struct Tables
{
    CurveTable destination {}, scratch {};
};

//==============================================================================
TEST(SmoothRadius, MapsTheSmoothAmount)
{
    struct Case
    {
        float smooth;
        int radius;
    };

    const Case cases[] = { { 0.0f, 0 },   { 0.005f, 0 }, { 0.0083f, 0 },  { 0.0085f, 1 }, { 0.01f, 1 },
                           { 0.1f, 21 },  { 0.25f, 82 }, { 0.5f, 232 },   { 0.75f, 426 }, { 1.0f, 655 },
                           { 1.5f, 655 }, { -1.0f, 0 },  { 1.0e9f, 655 }, { -1.0e9f, 0 } };

    for (const auto& c : cases)
        EXPECT_EQ(Uvo::smoothRadius(c.smooth), c.radius) << c.smooth;

    EXPECT_EQ(Uvo::smoothRadius(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(Uvo::smoothRadius(std::numeric_limits<float>::infinity()), 655);
}

TEST(SmoothCurveTable, NoRadiusCopiesTheSourceWhole)
{
    const auto source = randomTable(1);

    for (const int r : { 0, -1, -5000, std::numeric_limits<int>::min() })
    {
        auto tables = std::make_unique<Tables>();
        Uvo::smoothCurveTable(*source, tables->destination, tables->scratch, r);
        EXPECT_EQ(std::memcmp(tables->destination.data(), source->data(), sizeof(CurveTable)), 0) << r;
    }

    // In place, nothing changes either.
    auto copy = std::make_unique<CurveTable>(*source);
    auto scratch = std::make_unique<CurveTable>();
    Uvo::smoothCurveTable(*copy, *copy, *scratch, 0);
    EXPECT_EQ(std::memcmp(copy->data(), source->data(), sizeof(CurveTable)), 0);
}

TEST(SmoothCurveTable, MatchesThreeCircularWindowPasses)
{
    const auto source = randomTable(2);

    for (const int r : { 1, 2, 7, 232, 655, 4095 })
    {
        auto tables = std::make_unique<Tables>();
        Uvo::smoothCurveTable(*source, tables->destination, tables->scratch, r);
        const auto expected = referenceSmooth(*source, r);

        double worst = 0.0;
        for (int j = 0; j < period; ++j)
            worst = std::max(worst,
                             std::abs(tables->destination[static_cast<size_t>(j)] - expected[static_cast<size_t>(j)]));

        EXPECT_LT(worst, 2.0e-6) << "radius " << r;
        EXPECT_EQ(tables->destination[period], tables->destination[0]) << "radius " << r;
    }
}

TEST(SmoothCurveTable, EndEqualsStartAndConstantsStayConstant)
{
    auto constant = std::make_unique<CurveTable>();
    constant->fill(0.37f);
    (*constant)[period] = 0.9f; // the end entry is never read

    for (const int r : { 1, 100, 655, 4095, 5000 })
    {
        auto tables = std::make_unique<Tables>();
        Uvo::smoothCurveTable(*constant, tables->destination, tables->scratch, r);

        for (const auto v : tables->destination)
            ASSERT_NEAR(v, 0.37f, 1.0e-6f) << "radius " << r;

        for (int curve = 0; curve < Uvo::numFactoryCurves; ++curve)
        {
            Uvo::smoothCurveTable(factory(curve), tables->destination, tables->scratch, r);
            EXPECT_EQ(tables->destination[period], tables->destination[0]) << curve << " radius " << r;
        }
    }
}

TEST(SmoothCurveTable, OversizedRadiusActsAsTheLargest)
{
    const auto source = randomTable(3);
    auto a = std::make_unique<Tables>();
    auto b = std::make_unique<Tables>();

    Uvo::smoothCurveTable(*source, a->destination, a->scratch, 4095);
    Uvo::smoothCurveTable(*source, b->destination, b->scratch, 5000);
    EXPECT_EQ(std::memcmp(a->destination.data(), b->destination.data(), sizeof(CurveTable)), 0);

    Uvo::smoothCurveTable(*source, b->destination, b->scratch, std::numeric_limits<int>::max());
    EXPECT_EQ(std::memcmp(a->destination.data(), b->destination.data(), sizeof(CurveTable)), 0);
}

TEST(SmoothCurveTable, InPlaceGivesTheSameTable)
{
    const auto source = randomTable(4);
    auto separate = std::make_unique<Tables>();
    Uvo::smoothCurveTable(*source, separate->destination, separate->scratch, 82);

    auto inPlace = std::make_unique<Tables>();
    inPlace->destination = *source;
    Uvo::smoothCurveTable(inPlace->destination, inPlace->destination, inPlace->scratch, 82);

    EXPECT_EQ(std::memcmp(separate->destination.data(), inPlace->destination.data(), sizeof(CurveTable)), 0);
}

TEST(SmoothCurveTable, WrapsAroundTheCycle)
{
    // Surge falls from 1 to 0 over the cycle: smoothing blends its end into its start.
    const auto& surge = factory(10);
    auto tables = std::make_unique<Tables>();
    Uvo::smoothCurveTable(surge, tables->destination, tables->scratch, 232);

    EXPECT_LT(tables->destination[0], 0.9f);
    EXPECT_LT(tables->destination[10], 0.9f);
    EXPECT_GT(tables->destination[8191], 0.1f);
    EXPECT_GT(tables->destination[8180], 0.1f);
    EXPECT_NEAR(tables->destination[4096], surge[4096], 1.0e-4f); // straight in the middle

    for (const auto v : tables->destination)
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
}

//==============================================================================
// A table whose levels run straight between `vertices` points evenly spread
// over the 1025 fit samples, vertex k standing at level(k). The vertex sample
// positions are returned in `positions`.
template <typename Level>
std::unique_ptr<CurveTable> polylineTable(int vertices, Level level, std::vector<int>& positions)
{
    positions.clear();
    for (int k = 0; k < vertices; ++k)
        positions.push_back(static_cast<int>(std::lround(k * 1024.0 / (vertices - 1))));

    auto table = std::make_unique<CurveTable>();

    for (int j = 0; j <= period; ++j)
    {
        const auto sample = j / 8.0;
        size_t k = 0;
        while (k + 2 < positions.size() && positions[k + 1] <= sample)
            ++k;

        const auto f = (sample - positions[k]) / (positions[k + 1] - positions[k]);
        const auto v = level(static_cast<int>(k)) + (level(static_cast<int>(k) + 1) - level(static_cast<int>(k))) * f;
        (*table)[static_cast<size_t>(j)] = static_cast<float>(1.0 - v);
    }

    return table;
}

// A zigzag of levels through `vertices` samples, alternating between low and
// high. Its simplification keeps exactly the vertices whenever they stand out
// of every chord by more than the tolerance.
std::unique_ptr<CurveTable> zigzagTable(int vertices, double low, double high, std::vector<int>& positions)
{
    return polylineTable(
        vertices, [&](int k) { return k % 2 == 0 ? low : high; }, positions);
}

void expectFitShape(const Uvo::ShapeData& shape)
{
    ASSERT_GE(shape.numPoints, 2);
    ASSERT_LE(shape.numPoints, 64);
    EXPECT_EQ(shape.points[0].x, 0.0f);
    EXPECT_EQ(shape.points[static_cast<size_t>(shape.numPoints - 1)].x, 1.0f);

    for (int i = 0; i < shape.numPoints; ++i)
    {
        const auto& p = shape.points[static_cast<size_t>(i)];
        EXPECT_EQ(p.curvature, 0.0f);
        EXPECT_TRUE(p.y >= 0.0f && p.y <= 1.0f);
        if (i > 0)
        {
            EXPECT_LT(shape.points[static_cast<size_t>(i - 1)].x, p.x);
        }
    }
}

TEST(FitPointsToTable, StraightFactoryCurves)
{
    const auto surge = Uvo::fitPointsToTable(factory(10), 8192, 0.006f);
    ASSERT_EQ(surge.numPoints, 2);
    EXPECT_EQ(surge.points[0].x, 0.0f);
    EXPECT_EQ(surge.points[0].y, 0.0f);
    EXPECT_EQ(surge.points[1].x, 1.0f);
    EXPECT_EQ(surge.points[1].y, 1.0f);

    const auto current = Uvo::fitPointsToTable(factory(3), 8192, 0.006f);
    ASSERT_EQ(current.numPoints, 3);
    EXPECT_EQ(current.points[0].x, 0.0f);
    EXPECT_EQ(current.points[0].y, 0.0f);
    EXPECT_EQ(current.points[1].x, 717.0f / 1024.0f);
    EXPECT_EQ(current.points[1].y, 1.0f);
    EXPECT_EQ(current.points[2].x, 1.0f);
    EXPECT_EQ(current.points[2].y, 1.0f);

    for (const auto& shape : { surge, current })
        for (int i = 0; i < shape.numPoints; ++i)
            EXPECT_EQ(shape.points[static_cast<size_t>(i)].curvature, 0.0f);
}

TEST(FitPointsToTable, EveryFactoryCurveFitsOnItsSamples)
{
    for (int curve = 0; curve < Uvo::numFactoryCurves; ++curve)
    {
        SCOPED_TRACE(Uvo::factoryCurveNames[curve]);
        const auto& table = factory(curve);
        const auto shape = Uvo::fitPointsToTable(table, 8192, 0.006f);
        expectFitShape(shape);

        // Every point is one of the samples, as a level.
        for (int i = 0; i < shape.numPoints; ++i)
        {
            const auto& p = shape.points[static_cast<size_t>(i)];
            const auto sample = static_cast<int>(p.x * 1024.0f);
            EXPECT_EQ(static_cast<float>(sample) / 1024.0f, p.x);
            EXPECT_EQ(p.y, 1.0f - table[static_cast<size_t>(sample * 8)]);
        }

        // The polyline stays close to the table; 0.192 is the coarsest tolerance tried.
        for (int s = 0; s <= 1024; ++s)
        {
            const auto x = static_cast<float>(s) / 1024.0f;
            int seg = 0;
            while (seg + 2 < shape.numPoints && shape.points[static_cast<size_t>(seg + 1)].x < x)
                ++seg;
            const auto& a = shape.points[static_cast<size_t>(seg)];
            const auto& b = shape.points[static_cast<size_t>(seg + 1)];
            const auto level = a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
            EXPECT_NEAR(level, 1.0f - table[static_cast<size_t>(s * 8)], 0.2f) << "sample " << s;
        }
    }
}

TEST(FitPointsToTable, SixtyFourPointsTriggerACoarserFit)
{
    struct Case
    {
        const char* name;
        int vertices;
        double low, high;
        int expectedPoints; // at a starting tolerance of 0.006
    };

    // Vertices standing 0.01 out of the line are kept at 0.006 but not at 0.012.
    const Case cases[] = {
        { "63 kept: no retry", 63, 0.5, 0.51, 63 },
        { "exactly 64 kept: retried at 0.012", 64, 0.5, 0.51, 2 },
        { "more than 64 kept: retried", 80, 0.5, 0.51, 2 },
        { "still 64 at 0.192: first 64 samples", 100, 0.0, 1.0, 64 },
    };

    std::vector<int> positions;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto table = zigzagTable(c.vertices, c.low, c.high, positions);
        const auto shape = Uvo::fitPointsToTable(*table, 8192, 0.006f);
        expectFitShape(shape);
        ASSERT_EQ(shape.numPoints, c.expectedPoints);

        if (c.expectedPoints > 2)
        {
            for (int i = 0; i + 1 < shape.numPoints; ++i) // the last x is moved to the end
                EXPECT_EQ(shape.points[static_cast<size_t>(i)].x,
                          static_cast<float>(positions[static_cast<size_t>(i)]) / 1024.0f)
                    << i;
        }
    }

    // A tolerance that cannot grow keeps its first 64 points instead of looping.
    const auto table = zigzagTable(100, 0.0, 1.0, positions);
    EXPECT_EQ(Uvo::fitPointsToTable(*table, 8192, 0.0f).numPoints, 64);
    EXPECT_EQ(Uvo::fitPointsToTable(*table, 8192, -1.0f).numPoints, 64);
}

TEST(FitPointsToTable, TheCoarserFitDoublesTheTolerance)
{
    // A gentle triangle wave (0.5 up to 0.51 and back, four periods of 18
    // vertices) with every odd vertex lifted by 0.01 more. At 0.006 the 0.01
    // ripple fills the 64 points; at 0.012 only the wave's 9 corners stand out
    // (peaks 0.02 above the valleys); at 0.024 nothing does. Only a retry at
    // exactly twice the tolerance gives the 9 corners.
    std::vector<int> positions;
    const auto table = polylineTable(
        73,
        [](int k)
        {
            const auto phase = k % 18;
            const auto wave = (phase <= 9 ? phase : 18 - phase) / 9.0;
            return 0.5 + 0.01 * wave + (k % 2 == 1 ? 0.01 : 0.0);
        },
        positions);

    const auto shape = Uvo::fitPointsToTable(*table, 8192, 0.006f);
    expectFitShape(shape);
    ASSERT_EQ(shape.numPoints, 9);

    for (int i = 0; i < shape.numPoints; ++i)
    {
        const auto& p = shape.points[static_cast<size_t>(i)];
        EXPECT_EQ(p.x, static_cast<float>(i) / 8.0f) << i; // vertex 9i, sample 128i
        EXPECT_EQ(p.y, 1.0f - (*table)[static_cast<size_t>(i * 1024)]) << i;
        EXPECT_NEAR(p.y, i % 2 == 0 ? 0.5f : 0.52f, 1.0e-6f) << i;
    }

    // What the neighbouring tolerances give, so a retry that skips 0.012 or
    // never happens cannot pass for it.
    EXPECT_EQ(Uvo::fitPointsToTable(*table, 8192, 0.024f).numPoints, 2);
    EXPECT_EQ(Uvo::fitPointsToTable(*table, 8192, 0.012f).numPoints, 9);
}
} // namespace
