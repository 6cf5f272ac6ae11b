/*
 * Checks the fixed-size curve record and its helpers: default and sanitised contents, equality
 * over the points in use, conversion to and from text, and the curvature warp. Records are built
 * directly or drawn at random, then passed through sanitiseShape, shapeToString or
 * shapeFromString. The checks compare them either as values or as raw bytes. Byte comparison
 * catches what value comparison hides, such as negative zeros, changes to entries beyond the count
 * and floats that do not read back exactly. Parsing is expected to sanitise its result and to
 * leave the target untouched when it fails.
 */
#include "common/DecimalCommaLocale.h"
#include "shapes/ShapeData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
using Uvo::ShapeData;
using Uvo::ShapePoint;

// NaN and infinity are fed to sanitiseShape, shapeFromString, equality and curvatureWarp to show
// that no non-finite value survives or changes a result.
constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
constexpr auto inf = std::numeric_limits<float>::infinity();

// Stores the points in order and counts each one, so the list must hold at most the array's 64
// entries; entries past the list keep their default-constructed values.
ShapeData makeShape(std::initializer_list<ShapePoint> pts)
{
    ShapeData shape;
    for (const auto& p : pts)
        shape.points[static_cast<size_t>(shape.numPoints++)] = p;
    return shape;
}

// Compares bit patterns rather than values, so +0.0f and -0.0f differ and a NaN only matches
// identical NaN bits; used wherever a check must be exact, such as the forced end points.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

// Whole-record comparison, entries beyond the count and bit patterns included.
bool identical(const ShapeData& a, const ShapeData& b) { return std::memcmp(&a, &b, sizeof(ShapeData)) == 0; }

// The ASSERT on the count returns early, so the loop never reads expected entries that do not
// exist; the float fields are compared within a few ULPs.
void expectPoints(const ShapeData& shape, const std::vector<ShapePoint>& expected, const std::string& context)
{
    ASSERT_EQ(shape.numPoints, static_cast<int>(expected.size())) << context;

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_FLOAT_EQ(shape.points[i].x, expected[i].x) << context << " point " << i;
        EXPECT_FLOAT_EQ(shape.points[i].y, expected[i].y) << context << " point " << i;
        EXPECT_FLOAT_EQ(shape.points[i].curvature, expected[i].curvature) << context << " point " << i;
    }
}

// Checks the invariants a sanitised record must hold: 2 to maxShapePoints points, first x exactly
// +0, last x exactly 1, y in [0, 1], curvature in [-1, 1] and x never decreasing. A NaN field
// fails the range checks because every comparison with it is false.
void expectValid(const ShapeData& shape)
{
    ASSERT_GE(shape.numPoints, 2);
    ASSERT_LE(shape.numPoints, Uvo::maxShapePoints);
    const auto last = static_cast<size_t>(shape.numPoints - 1);
    EXPECT_TRUE(sameBits(shape.points[0].x, 0.0f));
    EXPECT_TRUE(sameBits(shape.points[last].x, 1.0f));

    for (size_t i = 0; i <= last; ++i)
    {
        const auto& p = shape.points[i];
        EXPECT_TRUE(p.x >= 0.0f && p.x <= 1.0f) << i;
        EXPECT_TRUE(p.y >= 0.0f && p.y <= 1.0f) << i;
        EXPECT_TRUE(p.curvature >= -1.0f && p.curvature <= 1.0f) << i;
        if (i > 0)
        {
            EXPECT_LE(shape.points[i - 1].x, p.x) << i;
        }
    }
}

ShapeData randomSanitisedShape(juce::Random& random)
{
    // Awkward values that a naive "%g" or a lossy parse would not reproduce.
    static const float awkward[] = { 1.0e-30f,
                                     1.0e-40f /* denormal */,
                                     std::nextafter(1.0f, 0.0f),
                                     std::nextafter(0.0f, 1.0f),
                                     0.1f,
                                     1.0f / 3.0f,
                                     0.55f,
                                     -0.0f };

    // One field in six comes from the awkward table and the rest are uniform in [lo, hi];
    // out-of-range picks such as -0.0f are left for sanitiseShape to repair.
    auto field = [&](float lo, float hi)
    {
        if (random.nextInt(6) == 0)
            return awkward[random.nextInt(static_cast<int>(std::size(awkward)))];
        return lo + (hi - lo) * random.nextFloat();
    };

    ShapeData shape;
    // nextInt(n) gives 0 to n-1, so with 64 points the count is 2 plus 0 to 62, that is 2 to 64.
    shape.numPoints = 2 + random.nextInt(Uvo::maxShapePoints - 1);

    for (int i = 0; i < shape.numPoints; ++i)
        shape.points[static_cast<size_t>(i)] = { field(0.0f, 1.0f), field(0.0f, 1.0f), field(-1.0f, 1.0f) };

    // Sanitising first gives a record that parsing, which also sanitises, should hand back
    // unchanged.
    Uvo::sanitiseShape(shape);
    return shape;
}

//==============================================================================
TEST(ShapeData, IsAPlainFixedSizeValue)
{
    // Trivially copyable with no padding, so a memcmp over the whole record is a meaningful
    // equality for identical and the round-trip test.
    static_assert(std::is_trivially_copyable_v<ShapeData>);
    static_assert(sizeof(ShapeData) == 64 * 3 * sizeof(float) + sizeof(int));

    // Default construction gives count 0 and every entry (0, 1, 0).
    const ShapeData shape;
    EXPECT_EQ(shape.numPoints, 0);

    for (const auto& p : shape.points)
    {
        EXPECT_TRUE(sameBits(p.x, 0.0f));
        EXPECT_TRUE(sameBits(p.y, 1.0f));
        EXPECT_TRUE(sameBits(p.curvature, 0.0f));
    }
}

TEST(ShapeData, DefaultShapeIsTheThreePointPump)
{
    const auto shape = Uvo::defaultShape();
    auto expected = makeShape({ { 0.0f, 0.0f, 0.55f }, { 0.6f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    EXPECT_TRUE(identical(shape, expected)); // the other 61 entries as after construction

    auto copy = shape;
    // Sanitising an already valid record must not change a single bit.
    Uvo::sanitiseShape(copy);
    EXPECT_TRUE(identical(copy, shape)) << "already valid";
}

TEST(ShapeData, EqualityLooksOnlyAtPointsInUse)
{
    const auto base = Uvo::defaultShape();

    auto beyond = base;
    // Entry 10 lies beyond the three points in use, so == ignores it.
    beyond.points[10] = { 0.3f, 0.2f, 0.1f };
    EXPECT_TRUE(beyond == base);

    auto longer = base;
    // A count of 4, with the fourth entry still at its default, differs from the three-point base.
    longer.numPoints = 4;
    EXPECT_FALSE(longer == base);
    EXPECT_TRUE(longer != base);

    for (int field = 0; field < 3; ++field)
    {
        auto changed = base;
        // Each pass nudges one field of the middle point by 0.001, which == must notice in x, y
        // and curvature alike.
        auto& p = changed.points[1];
        (field == 0 ? p.x : field == 1 ? p.y : p.curvature) += 0.001f;
        EXPECT_FALSE(changed == base) << "field " << field;
    }

    // Values only differ when one is greater: NaN never makes a difference.
    auto withNan = base;
    withNan.points[2].y = nan;
    // A NaN y is neither greater nor smaller than the base's 1, so the records compare equal, and
    // a record holding NaN equals itself.
    EXPECT_TRUE(withNan == base);
    EXPECT_TRUE(withNan == withNan);

    auto zero = makeShape({ { 0.0f, 0.0f, 0.0f } });
    zero.numPoints = 0;
    auto otherZero = makeShape({ { 0.5f, 0.5f, 0.5f } });
    otherZero.numPoints = 0;
    // With a count of zero or below no points are compared, so differing contents still compare
    // equal.
    EXPECT_TRUE(zero == otherZero);

    zero.numPoints = otherZero.numPoints = -3;
    EXPECT_TRUE(zero == otherZero);

    auto negZero = base;
    negZero.points[1].curvature = -0.0f;
    // -0.0f and +0.0f are equal as values even though their bits differ.
    EXPECT_TRUE(negZero == base);
}

TEST(ShapeData, SanitiseRepairsEveryRecord)
{
    struct Case
    {
        const char* name;
        ShapeData input;
        std::vector<ShapePoint> expected;
    };

    // Count 100 with every entry at its default: sanitising clamps the count to 64 and forces only
    // the last x to 1, which gives sixtyFour.
    auto tooMany = ShapeData();
    tooMany.numPoints = 100;
    std::vector<ShapePoint> sixtyFour(64, ShapePoint { 0.0f, 1.0f, 0.0f });
    sixtyFour.back().x = 1.0f;

    auto withCount = [](ShapeData s, int n)
    {
        s.numPoints = n;
        return s;
    };
    // Count 1 is too few for a curve: the expected result is the straight line (0,0,0) to (1,1,0),
    // not the stored points.
    const auto onePoint = withCount(makeShape({ { 0.5f, 0.5f, 0.5f }, { 0.2f, 0.3f, 0.4f } }), 1);

    // Trace of "clamped and ordered": x 0.4 follows 0.7 so it is raised to 0.7, and the last x 0.9
    // is forced to 1. y values 2 and -1 clamp to 1 and 0, and curvatures 5 and -3 clamp to 1 and
    // -1. In the NaN case, point 2's x becomes 0 and is then raised to the 0.5 before it.
    const Case cases[] = {
        { "count 1", onePoint, { { 0, 0, 0 }, { 1, 1, 0 } } },
        { "count 0", withCount(ShapeData(), 0), { { 0, 0, 0 }, { 1, 1, 0 } } },
        { "negative count", withCount(ShapeData(), -7), { { 0, 0, 0 }, { 1, 1, 0 } } },
        { "count 100", tooMany, sixtyFour },
        { "clamped and ordered",
          makeShape({ { 0.0f, 2.0f, 5.0f }, { 0.7f, -1.0f, -3.0f }, { 0.4f, 0.5f, 0.0f }, { 0.9f, 0.5f, 0.0f } }),
          { { 0, 1, 1 }, { 0.7f, 0, -1 }, { 0.7f, 0.5f, 0 }, { 1, 0.5f, 0 } } },
        { "ends forced",
          makeShape({ { 0.3f, 0.2f, 0.1f }, { 0.6f, 0.4f, 0.2f } }),
          { { 0, 0.2f, 0.1f }, { 1, 0.4f, 0.2f } } },
        { "not-a-number fields become 0",
          makeShape({ { nan, nan, nan }, { 0.5f, nan, -nan }, { nan, 0.5f, 0.5f }, { 1.0f, 1.0f, 0.0f } }),
          { { 0, 0, 0 }, { 0.5f, 0, 0 }, { 0.5f, 0.5f, 0.5f }, { 1, 1, 0 } } },
        { "infinities clamp", makeShape({ { -inf, inf, -inf }, { inf, -inf, inf } }), { { 0, 1, -1 }, { 1, 0, 1 } } },
    };

    for (const auto& c : cases)
    {
        auto shape = c.input;
        Uvo::sanitiseShape(shape);
        // expectPoints names the failing case in its messages; expectValid adds the general
        // invariants on top of the exact values.
        expectPoints(shape, c.expected, c.name);
        expectValid(shape);

        // Entries beyond the count are left alone.
        for (auto i = static_cast<size_t>(std::max(shape.numPoints, 2)); i < 64; ++i)
            EXPECT_TRUE(std::memcmp(&shape.points[i], &c.input.points[i], sizeof(ShapePoint)) == 0) << c.name;
    }
}

TEST(ShapeData, SanitiseLeavesNoNegativeZero)
{
    // Negative zeros in x, y and curvature must come out as +0.0f; signbit sees a difference that
    // == does not.
    auto shape = makeShape({ { 0.0f, -0.0f, -0.0f }, { -0.0f, 0.5f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    Uvo::sanitiseShape(shape);

    for (int i = 0; i < shape.numPoints; ++i)
    {
        const auto& p = shape.points[static_cast<size_t>(i)];
        EXPECT_FALSE(std::signbit(p.x) || std::signbit(p.y) || std::signbit(p.curvature)) << i;
    }
}

//==============================================================================
TEST(ShapeText, FormatsLikePercentNineG)
{
    // Nine significant digits, as with "%.9g", are enough to restore any float exactly, which is
    // why 0.55f prints as 0.550000012; points are joined by ';' and fields by ','.
    EXPECT_EQ(Uvo::shapeToString(Uvo::defaultShape()), "0,0,0.550000012;0.600000024,1,0;1,1,0");

    auto empty = Uvo::defaultShape();
    empty.numPoints = 0;
    // No point is written when the count is zero or negative.
    EXPECT_EQ(Uvo::shapeToString(empty), "");
    empty.numPoints = -2;
    EXPECT_EQ(Uvo::shapeToString(empty), "");

    // Each number against the C library's "%.9g" (this process runs in the "C" locale).
    const float values[] = {
        0.0f, 1.0f, 0.1f, 1.0e-5f, 1.0e-30f, 1.0e-40f, 123456789.0f, 3.0e38f, -0.25f, 1.0f / 3.0f
    };

    for (const auto v : values)
    {
        char expected[64];
        // The double conversion matches what printf receives for a float argument; only the text
        // up to the first ';' is compared, since the second point is fixed.
        std::snprintf(expected, sizeof(expected), "%.9g,%.9g,%.9g", static_cast<double>(v), 0.5, -1.0);
        const auto text = Uvo::shapeToString(makeShape({ { v, 0.5f, -1.0f }, { 1.0f, 1.0f, 0.0f } }));
        EXPECT_EQ(text.upToFirstOccurrenceOf(";", false, false), juce::String(expected)) << v;
    }
}

TEST(ShapeText, DecimalPointIgnoresTheLocale)
{
    // Switches the process to a locale whose decimal separator is a comma for as long as comma
    // lives; a comma decimal point would clash with the ',' field separator.
    const ScopedDecimalCommaLocale comma;
    if (comma.name() == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed (make deps generates fr_FR.UTF-8)";

    const auto text = Uvo::shapeToString(Uvo::defaultShape());
    ShapeData back;
    const bool parsed = Uvo::shapeFromString(text, back);

    EXPECT_EQ(text, "0,0,0.550000012;0.600000024,1,0;1,1,0") << comma.name();
    // Parsing under the same locale must read '.' as well, so that the default shape comes back.
    EXPECT_TRUE(parsed && back == Uvo::defaultShape()) << comma.name();
}

TEST(ShapeText, ParseFailuresLeaveTheTargetUntouched)
{
    // Each string yields fewer than two usable points: single-field tokens such as "0.5", "abc" or
    // "junk" are skipped, and "0,0" or "0,0;;;" hold only one point.
    const char* failures[] = { "", "0.5", ";;", "1;2;3", ";", "0.5,;", "0,0", "0,0;;;", "abc", " ; ; ", "0,0,0;junk" };

    auto target = makeShape({ { 0.0f, 0.25f, 0.5f }, { 0.5f, 0.75f, -0.5f }, { 1.0f, 0.0f, 0.0f } });
    // Entry 40, outside the points in use, is set so that identical also proves there was no
    // partial write.
    target.points[40] = { 0.1f, 0.2f, 0.3f };
    const auto before = target;

    for (const auto* text : failures)
    {
        EXPECT_FALSE(Uvo::shapeFromString(text, target)) << '"' << text << '"';
        EXPECT_TRUE(identical(target, before)) << '"' << text << '"';
    }
}

TEST(ShapeText, ParsesReadsAndSanitises)
{
    struct Case
    {
        const char* text;
        std::vector<ShapePoint> expected;
    };

    // Non-numeric or empty fields read as 0 and a missing curvature as 0. In " 0.25 , 0.5 ,0.1"
    // the blanks are accepted and x 0.25 is forced to 0 as the first point. "1e999" overflows to
    // infinity and clamps to 1, and "-1e40" clamps to 0.
    const Case cases[] = {
        { "0,0;1,1", { { 0, 0, 0 }, { 1, 1, 0 } } },
        { "0,0,0;junk;1,1,0", { { 0, 0, 0 }, { 1, 1, 0 } } },
        { "a,b;c,d", { { 0, 0, 0 }, { 1, 0, 0 } } },
        { " 0.25 , 0.5 ,0.1;1,1", { { 0, 0.5f, 0.1f }, { 1, 1, 0 } } },
        { "0,2,5;0.7,-1,-3;0.4,0.5;0.9,0.5", { { 0, 1, 1 }, { 0.7f, 0, -1 }, { 0.7f, 0.5f, 0 }, { 1, 0.5f, 0 } } },
        { ";0,0;;0.5,0.5,0.5;", { { 0, 0, 0 }, { 1, 0.5f, 0.5f } } },              // empty tokens skipped
        { "0,0.3,0.2,9,9;1,0.4,0.1,x", { { 0, 0.3f, 0.2f }, { 1, 0.4f, 0.1f } } }, // extra fields ignored
        { "0,2.5e-1x,+5E-1;1,.5,-.25", { { 0, 0.25f, 0.5f }, { 1, 0.5f, -0.25f } } },
        { "0,,;1,1,", { { 0, 0, 0 }, { 1, 1, 0 } } },
        { "0,1e999,-1e999;1,-1e40,3e38", { { 0, 1, -1 }, { 1, 0, 1 } } },
        // "nan" and "inf" are read as numbers; no NaN may survive.
        { "nan,nan,nan;0.5,NaN,-nan;1,1,inf", { { 0, 0, 0 }, { 0.5f, 0, 0 }, { 1, 1, 1 } } },
        { "0,0,0;-INF,0.5,0.2;nan,0.5,0;1,1,0", { { 0, 0, 0 }, { 0, 0.5f, 0.2f }, { 0, 0.5f, 0 }, { 1, 1, 0 } } },
    };

    for (const auto& c : cases)
    {
        auto target = Uvo::defaultShape();
        // Entry 50 is set so that the final memcmp shows a successful parse resets it to its
        // default-constructed value.
        target.points[50] = { 0.1f, 0.2f, 0.3f };
        ASSERT_TRUE(Uvo::shapeFromString(c.text, target)) << c.text;
        expectPoints(target, c.expected, c.text);
        expectValid(target);

        // The whole record is replaced: no leftovers beyond the count.
        EXPECT_TRUE(std::memcmp(&target.points[50], &ShapeData().points[50], sizeof(ShapePoint)) == 0) << c.text;
    }
}

TEST(ShapeText, KeepsAtMostSixtyFourPoints)
{
    juce::StringArray tokens;
    // Token i has x = i/100 and y = i, so y clamps to 0 at point 0 and to 1 from point 1 on.
    for (int i = 0; i < 70; ++i)
        tokens.add(juce::String(i / 100.0) + "," + juce::String(i) + ",0");

    ShapeData shape;
    ASSERT_TRUE(Uvo::shapeFromString(tokens.joinIntoString(";"), shape));
    // Tokens 64 to 69 are dropped; point 62 keeps its x of 0.62.
    ASSERT_EQ(shape.numPoints, 64);
    EXPECT_FLOAT_EQ(shape.points[62].x, 0.62f);
    EXPECT_FLOAT_EQ(shape.points[63].x, 1.0f); // token 64, its x forced to the end
    EXPECT_FLOAT_EQ(shape.points[0].y, 0.0f);
    EXPECT_FLOAT_EQ(shape.points[63].y, 1.0f);
}

TEST(ShapeText, RoundTripIsBitExact)
{
    // A fixed seed makes every run check the same 2000 records.
    juce::Random random(0x5eed);

    for (int n = 0; n < 2000; ++n)
    {
        const auto shape = randomSanitisedShape(random);
        const auto text = Uvo::shapeToString(shape);

        ShapeData back;
        ASSERT_TRUE(Uvo::shapeFromString(text, back)) << text;
        ASSERT_EQ(back.numPoints, shape.numPoints) << text;
        // Bit comparison over the used points only, so a denormal or nextafter value that reads
        // back as a neighbouring float fails.
        ASSERT_EQ(std::memcmp(back.points.data(), shape.points.data(),
                              sizeof(ShapePoint) * static_cast<size_t>(shape.numPoints)),
                  0)
            << text;
        ASSERT_TRUE(back == shape);
    }
}

//==============================================================================
TEST(CurvatureWarp, BendsBetweenFixedEnds)
{
    const float fractions[] = { 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f };

    for (const auto e : fractions)
    {
        // Zero curvature, the tiny magnitudes 0.00005 and -0.00009, and NaN all leave the fraction
        // unchanged bit for bit.
        EXPECT_TRUE(sameBits(Uvo::curvatureWarp(e, 0.0f), e));
        EXPECT_TRUE(sameBits(Uvo::curvatureWarp(e, 0.00005f), e));
        EXPECT_TRUE(sameBits(Uvo::curvatureWarp(e, -0.00009f), e));
        EXPECT_TRUE(sameBits(Uvo::curvatureWarp(e, nan), e));
    }

    // The bounds themselves bend.
    EXPECT_GT(Uvo::curvatureWarp(0.5f, 0.0001f), 0.5f);
    EXPECT_LT(Uvo::curvatureWarp(0.5f, -0.0001f), 0.5f);

    // All three expected values fit w = e / (e + (1 - e) * 16^(-c)). c = 1 gives the factor 1/16,
    // c = -1 gives 16 and c = 0.5 gives 1/4, so 0.5 maps to about 0.94, and 0.25 maps to about
    // 0.57 at c = 0.5.
    EXPECT_NEAR(Uvo::curvatureWarp(0.5f, 1.0f), 0.5f / (0.5f / 16.0f + 0.5f), 1e-6f); // about 0.94
    EXPECT_NEAR(Uvo::curvatureWarp(0.5f, -1.0f), 0.5f / (16.0f * 0.5f + 0.5f), 1e-6f);
    EXPECT_NEAR(Uvo::curvatureWarp(0.25f, 0.5f), 0.25f / (0.25f * 0.75f + 0.25f), 1e-6f);

    // For 41 curvatures from -1 to 1 in steps of 0.05, both ends stay exactly 0 and 1, and over
    // 100 steps the warp never decreases or exceeds 1.
    for (int i = -20; i <= 20; ++i)
    {
        const auto c = static_cast<float>(i) / 20.0f;
        EXPECT_TRUE(sameBits(Uvo::curvatureWarp(0.0f, c), 0.0f)) << c;
        EXPECT_TRUE(sameBits(Uvo::curvatureWarp(1.0f, c), 1.0f)) << c;

        float previous = 0.0f;
        for (int k = 1; k <= 100; ++k)
        {
            const auto w = Uvo::curvatureWarp(static_cast<float>(k) / 100.0f, c);
            EXPECT_GE(w, previous) << c;
            EXPECT_LE(w, 1.0f) << c;
            previous = w;
        }
    }
}
} // namespace
