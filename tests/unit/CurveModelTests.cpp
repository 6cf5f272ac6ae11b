// The curve view's display and edit models on their own: no component, no processor.

#include "editor/curve/CurveDisplayModel.h"
#include "editor/curve/CurveEditModel.h"
#include "shapes/CurveSmoothing.h"
#include "shapes/CurveTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// The plot of the 620 x 222 design size: (14, 22, 592, 184).
const CurvePlot designPlot = CurvePlot::forView(620, 222);

// Writes the points in the order given, each at the index numPoints then holds, and counts them.
// The tests pass points in rising x, and the insert test reads that order as time order.
Uvo::ShapeData makeCurve(std::initializer_list<Uvo::ShapePoint> points)
{
    Uvo::ShapeData shape;
    for (const auto& p : points)
        shape.points[(size_t) shape.numPoints++] = p;
    return shape;
}

// Rising, falling, rising, rising.
const Uvo::ShapeData fivePoints = makeCurve({ { 0.0f, 0.2f, 0.0f },
                                              { 0.25f, 0.9f, 0.3f },
                                              { 0.5f, 0.4f, 0.0f },
                                              { 0.75f, 0.6f, -0.2f },
                                              { 1.0f, 1.0f, 0.0f } });

// Exact float equality on all three fields, with no tolerance, so a point that an edit step should
// not have touched must come back bit for bit the same.
bool samePoint(const Uvo::ShapePoint& a, const Uvo::ShapePoint& b)
{
    return a.x == b.x && a.y == b.y && a.curvature == b.curvature;
}

// The design-plot screen position of point i. Tests use it as the press position of a grab, so the
// grab offset is zero and a drag target maps straight onto the curve.
juce::Point<float> screenOf(const Uvo::ShapeData& shape, int i)
{
    return designPlot.toScreen(shape.points[(size_t) i].x, shape.points[(size_t) i].y);
}
} // namespace

//==============================================================================
TEST(CurvePlotGeometry, MapsTheDesignSizeAndClampsTheInverse)
{
    // Level 1 is the top of the plot and level 0 its bottom. The plot spans x 14 to 606 and y 22
    // to 206.
    EXPECT_EQ(designPlot.area(), juce::Rectangle<float>(14.0f, 22.0f, 592.0f, 184.0f));
    EXPECT_EQ(designPlot.toScreen(0.0f, 1.0f), juce::Point<float>(14.0f, 22.0f));
    EXPECT_EQ(designPlot.toScreen(1.0f, 0.0f), juce::Point<float>(606.0f, 206.0f));
    // Worked inverse: x (310 - 14) / 592 = 0.5, and level (206 - 114) / 184 = 92 / 184 = 0.5.
    EXPECT_EQ(designPlot.fromScreen({ 310.0f, 114.0f }), juce::Point<float>(0.5f, 0.5f));
    // Points outside the plot clamp into 0..1. Left of it gives x 0, and below it gives level 0.
    EXPECT_EQ(designPlot.fromScreen({ -50.0f, 400.0f }), juce::Point<float>(0.0f, 0.0f));

    // A view too small for a plot gives 0 or 1, never NaN.
    const auto none = CurvePlot::forView(20, 30);
    // A 20 x 30 view leaves no room once the margins are taken, so the plot width is 0 and
    // fromScreen would otherwise divide by zero.
    EXPECT_EQ(none.area().getWidth(), 0.0f);
    const auto p = none.fromScreen({ 14.0f, 22.0f });
    EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y));
}

//==============================================================================
TEST(CurveEditHitTest, PointsWithinNinePixelsThenHandlesWithinEight)
{
    // The second argument is the grid, as in the insert tests; hit testing does not depend on it
    // here.
    const CurveEditModel edit(designPlot, 8);
    const auto p1 = screenOf(fivePoints, 1);
    juce::Point<float> handle1;
    // Asserted first, because segment 1 must have a handle for the handle cases below to mean
    // anything.
    ASSERT_TRUE(designPlot.handlePosition(fivePoints, 1, handle1));

    struct Case
    {
        const char* name;
        juce::Point<float> at;
        CurveHit expected;
    };
    // The point radius is strict: 9 px misses and 8.99 px hits. The handle radius is strict at 8
    // px. An empty CurveHit means nothing was hit.
    const Case cases[] = {
        { "exactly 9 px from a point", p1 + juce::Point<float>(9.0f, 0.0f), {} },
        { "8.99 px from a point", p1 + juce::Point<float>(8.99f, 0.0f), { CurveHit::point, 1 } },
        { "on a handle", handle1, { CurveHit::handle, 1 } },
        { "7.9 px from a handle", handle1 + juce::Point<float>(0.0f, 7.9f), { CurveHit::handle, 1 } },
        { "8 px from a handle", handle1 + juce::Point<float>(0.0f, 8.0f), {} },
        { "empty space", { 310.0f, 60.0f }, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(edit.hitTest(fivePoints, c.at), c.expected) << c.name;
}

TEST(CurveEditHitTest, PointWinsOverACloserHandleAndTheLowerIndexWinsATie)
{
    // The mouse on a handle 7.5 px from a point: the point.
    const float width = 15.0f / designPlot.width;
    // Point 1 sits 15 px right of point 0, so the handle of segment 0 lies within 9 px of point 0.
    // The mouse is on that handle.
    const auto short_ = makeCurve({ { 0.0f, 0.5f, 0.0f }, { width, 0.51f, 0.0f }, { 1.0f, 0.5f, 0.0f } });
    juce::Point<float> handle;
    ASSERT_TRUE(designPlot.handlePosition(short_, 0, handle));
    // Grid 0: no snapping, which these hit tests do not use anyway.
    const CurveEditModel edit(designPlot, 0);
    ASSERT_LT(handle.getDistanceFrom(screenOf(short_, 0)), 9.0f);
    // A point within reach wins even over a handle at distance 0.
    EXPECT_EQ(edit.hitTest(short_, handle), (CurveHit { CurveHit::point, 0 }));

    // Two points 10 px apart, the mouse half way: the first.
    const float dx = 10.0f / designPlot.width;
    const auto pair =
        makeCurve({ { 0.0f, 0.5f, 0.0f }, { 0.5f, 0.5f, 0.0f }, { 0.5f + dx, 0.5f, 0.0f }, { 1.0f, 0.5f, 0.0f } });
    const auto middle = (screenOf(pair, 1) + screenOf(pair, 2)) * 0.5f;
    EXPECT_EQ(edit.hitTest(pair, middle), (CurveHit { CurveHit::point, 1 }));
}

TEST(CurveEditHitTest, NarrowOrFlatSegmentsHaveNoHandle)
{
    // The handle threshold on segment width lies between 13.9 and 14.1 px. The level threshold
    // lies between 0.0039 and 0.0041.
    const float narrow = 13.9f / designPlot.width, wide = 14.1f / designPlot.width;
    struct Case
    {
        const char* name;
        float width, rise;
        bool hasHandle;
    };
    const Case cases[] = {
        { "13.9 px wide", narrow, 0.5f, false },
        { "14.1 px wide", wide, 0.5f, true },
        { "level change 0.0039", 0.5f, 0.0039f, false },
        { "level change 0.0041", 0.5f, 0.0041f, true },
    };
    for (const auto& c : cases)
    {
        // Segment 0 runs from (0, 0.2) to (width, 0.2 + rise). Only its handle is queried.
        const auto shape = makeCurve({ { 0.0f, 0.2f, 0.0f }, { c.width, 0.2f + c.rise, 0.0f }, { 1.0f, 0.2f, 0.0f } });
        juce::Point<float> p;
        EXPECT_EQ(designPlot.handlePosition(shape, 0, p), c.hasHandle) << c.name;
    }
}

//==============================================================================
TEST(CurveEditInsert, SnapsClampsAndPlacesThePointInTimeOrder)
{
    // Screen y 114 is level 0.5 on the design plot, as the inverse in the geometry test shows.
    const float y = 114.0f; // level 0.5
    const auto at = [&](float x) { return designPlot.toScreen(x, 0.5f).withY(y); };
    struct Case
    {
        const char* name;
        int grid;
        juce::Point<float> position;
        bool noSnap;
        int index;
        float x;
    };
    // Grid 4 snaps 0.1 to 0. That coincides with the first point, so the new point lands at
    // 0.0005. The value 0.13 snaps to 0.25, equal to point 1, and goes after it at index 2.
    // Positions 3 px outside the plot clamp to 0.0005 and 0.9995.
    const Case cases[] = {
        { "grid 4 snaps 0.1 to 0, kept off the first point", 4, at(0.1f), false, 1, 0.0005f },
        { "grid 4 snaps 0.13 up to 0.25, after the point there", 4, at(0.13f), false, 2, 0.25f },
        { "no snap keeps 0.13", 4, at(0.13f), true, 1, 0.13f },
        { "grid 0 keeps 0.6", 0, at(0.6f), false, 3, 0.6f },
        { "3 px left of the plot", 0, { 11.0f, y }, false, 1, 0.0005f },
        { "3 px right of the plot", 0, { 609.0f, y }, false, 4, 0.9995f },
    };
    for (const auto& c : cases)
    {
        auto shape = fivePoints;
        const int index = CurveEditModel(designPlot, c.grid).insertPoint(shape, c.position, c.noSnap);
        ASSERT_EQ(index, c.index) << c.name;
        EXPECT_EQ(shape.numPoints, 6) << c.name;
        EXPECT_FLOAT_EQ(shape.points[(size_t) index].x, c.x) << c.name;
        EXPECT_FLOAT_EQ(shape.points[(size_t) index].y, 0.5f) << c.name;
        // The curvature of the point before it.
        EXPECT_EQ(shape.points[(size_t) index].curvature, fivePoints.points[(size_t) index - 1].curvature) << c.name;
        // Whatever the snap or clamp, the curve must stay sorted by x after the insert.
        for (int i = 1; i < shape.numPoints; ++i)
            EXPECT_LE(shape.points[(size_t) i - 1].x, shape.points[(size_t) i].x) << c.name;
    }
}

TEST(CurveEditInsert, RefusesOutsideTheMarginAndAtSixtyFourPoints)
{
    const CurveEditModel edit(designPlot, 0);
    auto shape = fivePoints;
    // x 9 is 5 px left of the plot's left edge at 14. Together with the 3 px case above, this
    // brackets the margin that still accepts a click.
    EXPECT_EQ(edit.insertPoint(shape, { 9.0f, 114.0f }, false), -1);  // 5 px left
    EXPECT_EQ(edit.insertPoint(shape, { 310.0f, 16.9f }, false), -1); // 5.1 px above
    // A refused insert leaves the curve unchanged.
    EXPECT_EQ(shape, fivePoints);

    // Evenly spaced points filling all Uvo::maxShapePoints slots, so any insert must be refused.
    Uvo::ShapeData full;
    for (int i = 0; i < Uvo::maxShapePoints; ++i)
        full.points[(size_t) i] = { (float) i / (float) (Uvo::maxShapePoints - 1), 0.5f, 0.0f };
    full.numPoints = Uvo::maxShapePoints;
    const auto before = full;
    EXPECT_EQ(edit.insertPoint(full, { 310.0f, 60.0f }, false), -1);
    EXPECT_EQ(full, before);
}

//==============================================================================
TEST(CurveEditDrag, PointsStopAtTheirNeighboursAndEndsMoveOnlyInLevel)
{
    const CurveEditModel edit(designPlot, 0);
    struct Case
    {
        const char* name;
        int point;
        juce::Point<float> to; // curve position
        float x, y;
    };
    // Point 2 starts at x 0.5. A drag to 0.9 stops at point 3 (0.75), and a drag to 0.1 stops at
    // point 1 (0.25). End points keep x 0 and 1 and take only the level.
    const Case cases[] = {
        { "inside its neighbours", 2, { 0.6f, 0.3f }, 0.6f, 0.3f },
        { "past the next point", 2, { 0.9f, 0.3f }, 0.75f, 0.3f },
        { "past the previous point", 2, { 0.1f, 0.3f }, 0.25f, 0.3f },
        { "the first point sideways", 0, { 0.4f, 0.7f }, 0.0f, 0.7f },
        { "the last point sideways", 4, { 0.4f, 0.1f }, 1.0f, 0.1f },
    };
    for (const auto& c : cases)
    {
        const auto drag = CurveDrag::grab(fivePoints, { CurveHit::point, c.point }, screenOf(fivePoints, c.point));
        Uvo::ShapeData result;
        ASSERT_TRUE(edit.dragTo(drag, designPlot.toScreen(c.to.x, c.to.y), false, result)) << c.name;
        EXPECT_NEAR(result.points[(size_t) c.point].x, c.x, 1e-6f) << c.name;
        EXPECT_NEAR(result.points[(size_t) c.point].y, c.y, 1e-6f) << c.name;
        // A drag changes only the grabbed point.
        for (int i = 0; i < 5; ++i)
        {
            if (i != c.point)
            {
                EXPECT_TRUE(samePoint(result.points[(size_t) i], fivePoints.points[(size_t) i])) << c.name;
            }
        }
    }
}

TEST(CurveEditDrag, SnapsToTheGridUnlessHeldOff)
{
    const CurveEditModel edit(designPlot, 4);
    const auto drag = CurveDrag::grab(fivePoints, { CurveHit::point, 2 }, screenOf(fivePoints, 2));
    Uvo::ShapeData result;
    // With grid 4, x 0.6 snaps to the nearest quarter, 0.5. The level 0.33 becomes 0.33 * 16 =
    // 5.28, which rounds to 5, giving 5/16 = 0.3125.
    ASSERT_TRUE(edit.dragTo(drag, designPlot.toScreen(0.6f, 0.33f), false, result));
    EXPECT_FLOAT_EQ(result.points[2].x, 0.5f);    // quarters
    EXPECT_FLOAT_EQ(result.points[2].y, 0.3125f); // sixteenths, whatever the grid
    // The third argument true turns snapping off, so the raw position is kept.
    ASSERT_TRUE(edit.dragTo(drag, designPlot.toScreen(0.6f, 0.33f), true, result));
    EXPECT_NEAR(result.points[2].x, 0.6f, 1e-6f);
    EXPECT_NEAR(result.points[2].y, 0.33f, 1e-6f);
}

TEST(CurveEditDrag, HandlesBendUpwardWhenMovedUpAndStopAtOne)
{
    const CurveEditModel edit(designPlot, 8);
    struct Case
    {
        const char* name;
        int segment;
        float up; // pixels
        float curvature;
    };
    // 45 px of vertical travel changes the curvature by 0.5 in these cases. The sign flips on a
    // falling segment: segment 1 starts at 0.3 and moves to -0.2 going up. The result is clamped
    // to -1..1.
    const Case cases[] = {
        { "rising segment, 45 px up", 0, 45.0f, 0.5f },
        { "falling segment, 45 px up", 1, 45.0f, 0.3f - 0.5f },
        { "falling segment, 45 px down", 1, -45.0f, 0.3f + 0.5f },
        { "rising segment, far up", 3, 400.0f, 1.0f },
        { "rising segment, far down", 3, -400.0f, -1.0f },
    };
    for (const auto& c : cases)
    {
        const juce::Point<float> press { 300.0f, 100.0f };
        const auto drag = CurveDrag::grab(fivePoints, { CurveHit::handle, c.segment }, press);
        Uvo::ShapeData result;
        // Screen y grows downward, so subtracting the pixel count moves the mouse up. The 7 px
        // sideways move has no effect on the curvature.
        ASSERT_TRUE(edit.dragTo(drag, press.translated(7.0f, -c.up), false, result)) << c.name;
        EXPECT_NEAR(result.points[(size_t) c.segment].curvature, c.curvature, 1e-5f) << c.name;
    }
}

TEST(CurveEditDrag, EveryStepStartsFromTheCurveAtThePress)
{
    const CurveEditModel edit(designPlot, 0);
    const auto drag = CurveDrag::grab(fivePoints, { CurveHit::point, 1 }, screenOf(fivePoints, 1));
    Uvo::ShapeData first, second;
    // The first step's result is thrown away. The second step is computed again from the grab's
    // copy of the curve, so returning to the press position restores the original exactly.
    ASSERT_TRUE(edit.dragTo(drag, designPlot.toScreen(0.4f, 0.1f), false, first));
    ASSERT_TRUE(edit.dragTo(drag, screenOf(fivePoints, 1), false, second));
    EXPECT_EQ(second, fivePoints);

    // A grab of something the curve does not hold gives no step.
    const auto nothing = CurveDrag::grab(fivePoints, { CurveHit::handle, 4 }, {});
    EXPECT_FALSE(edit.dragTo(nothing, {}, false, first));
}

//==============================================================================
TEST(CurveEditDelete, RemovesInteriorPointsAndStraightensSegments)
{
    // -1 and 5 are out of range, and 0 and 4 are the end points. Each is refused with the curve
    // untouched.
    for (int index : { -1, 0, 4, 5 })
    {
        auto shape = fivePoints;
        EXPECT_FALSE(CurveEditModel::deletePoint(shape, index)) << index;
        EXPECT_EQ(shape, fivePoints) << index;
    }
    auto shape = fivePoints;
    // The points after the removed one shift down by one index.
    ASSERT_TRUE(CurveEditModel::deletePoint(shape, 2));
    EXPECT_EQ(shape.numPoints, 4);
    EXPECT_TRUE(samePoint(shape.points[2], fivePoints.points[3]));
    EXPECT_TRUE(samePoint(shape.points[3], fivePoints.points[4]));

    shape = fivePoints;
    // Straightening sets the curvature of the point that starts the segment.
    ASSERT_TRUE(CurveEditModel::straighten(shape, 3));
    EXPECT_EQ(shape.points[3].curvature, 0.0f);
    EXPECT_FALSE(CurveEditModel::straighten(shape, 4)); // the last point starts no segment
}

//==============================================================================
namespace
{
// The screen y of level 1 - amount * depth, with the engine's own table functions.
float expectedValue(const Uvo::CurveTable& table, double phase, float tension, float amount)
{
    // Screen y for gain 1 - amount * depth. Depth 1 at amount 1 gives y = 206, the plot bottom.
    // Depth 0 gives y = 22, the top. Tension warps the depth only when it is nonzero.
    float d = Uvo::tableValueAt(table, phase);
    if (tension != 0.0f)
        d = Uvo::tensionWarp(d, tension);
    return designPlot.bottom() - (1.0f - amount * d) * designPlot.height;
}
} // namespace

TEST(CurveDisplayValues, FollowTheEngineFunctionsForFactoryAndCustomCurves)
{
    // A linear ramp from 0 to 1 over the custom table's entries.
    auto custom = std::make_unique<Uvo::CurveTable>();
    for (size_t i = 0; i < custom->size(); ++i)
        (*custom)[i] = (float) i / (float) (custom->size() - 1);

    struct Case
    {
        const char* name;
        int curve;
        bool custom;
        float tension, amount, smooth;
    };
    const Case cases[] = {
        { "factory 5, plain", 5, false, 0.0f, 1.0f, 0.0f },
        { "factory 0, bent down, 60 %", 0, false, -0.7f, 0.6f, 0.0f },
        { "index out of range gives the default", 40, false, 0.3f, 0.8f, 0.0f },
        { "custom, bent up", 3, true, 0.5f, 0.9f, 0.0f },
        { "factory 7, smoothed", 7, false, 0.0f, 0.8f, 0.6f },
    };
    for (const auto& c : cases)
    {
        CurveDisplayModel display;
        ParamSnapshot q;
        q.curve = c.curve;
        q.custom = c.custom;
        q.tension = c.tension;
        q.amount = c.amount;
        q.smooth = c.smooth;
        // The first settings always count as a change, which is what makes the values get
        // computed.
        ASSERT_TRUE(display.takeSettings(q, 1)) << c.name;
        display.computeValues(custom.get(), designPlot);

        // Curve 40 is out of range, and the expected source is factory table 2.
        auto source =
            std::make_unique<Uvo::CurveTable>(c.custom ? *custom : Uvo::factoryTable(c.curve == 40 ? 2 : c.curve));
        // A smoothing amount that gives radius 0 leaves the table unsmoothed. A positive radius
        // smooths it through a scratch table, as the engine does.
        if (const int r = Uvo::smoothRadius(c.smooth); r > 0)
        {
            auto smoothed = std::make_unique<Uvo::CurveTable>(), scratch = std::make_unique<Uvo::CurveTable>();
            Uvo::smoothCurveTable(*source, *smoothed, *scratch, r);
            *source = *smoothed;
        }
        const auto& v = display.values();
        // The display holds 257 values. Both ends show phase 1.0, and value i shows phase i / 256.
        // The comparisons are exact, so the display must use the very same functions.
        EXPECT_EQ(v[0], expectedValue(*source, 1.0, c.tension, c.amount)) << c.name << ": starts at the end value";
        EXPECT_EQ(v[256], expectedValue(*source, 1.0, c.tension, c.amount)) << c.name;
        for (int i = 1; i < 256; ++i)
            ASSERT_EQ(v[(size_t) i], expectedValue(*source, i / 256.0, c.tension, c.amount)) << c.name << " at " << i;
    }
}

TEST(CurveDisplaySettings, ChangesBeyondTheThresholdRecomputeAndOthersDoNot)
{
    CurveDisplayModel display;
    ParamSnapshot q;
    ASSERT_TRUE(display.takeSettings(q, 0));
    EXPECT_FALSE(display.takeSettings(q, 0));

    q.amount += 4e-4f;
    // A 4e-4 move of the amount stays under the threshold, so the values are not recomputed.
    EXPECT_FALSE(display.takeSettings(q, 0)) << "a move of the amount below 5e-4";
    q.amount += 2e-3f;
    EXPECT_TRUE(display.takeSettings(q, 0));
    q.rate += 1;
    EXPECT_TRUE(display.takeSettings(q, 0)) << "the rate";
    // The same settings with a new curve version still recompute.
    EXPECT_TRUE(display.takeSettings(q, 1)) << "the curve version";
    q.custom = true;
    EXPECT_TRUE(display.takeSettings(q, 1));
    EXPECT_TRUE(display.showsCustomCurve());

    // The grid is tracked apart from the settings: a new grid reports a change and a repeat does
    // not.
    EXPECT_TRUE(display.takeGrid(8));
    EXPECT_FALSE(display.takeGrid(8));
}

TEST(CurveDisplayMotion, PulseStartsAtATriggerAndDecaysToNothing)
{
    CurveDisplayModel display;
    ASSERT_TRUE(display.advance(0.1f, 1.0f, 0, true).moved);
    EXPECT_EQ(display.pulse(), 0.0f);

    // A rise in the third argument, the trigger count, starts the pulse. It reads 0.86 after its
    // first tick.
    auto tick = display.advance(0.1f, 1.0f, 1, false);
    EXPECT_TRUE(tick.moved);
    EXPECT_TRUE(tick.pulseShown);
    EXPECT_FLOAT_EQ(display.pulse(), 0.86f);

    int ticks = 0;
    while (display.pulse() > 0.0f && ticks < 100)
    {
        display.advance(0.1f, 1.0f, 1, false);
        ++ticks;
    }
    EXPECT_EQ(display.pulse(), 0.0f);
    // The pulse reaches exactly 0 in fewer than 30 ticks of 0.1.
    EXPECT_LT(ticks, 30);
    // The tick that hid the pulse still asked for its area; the next one does not.
    tick = display.advance(0.1f, 1.0f, 1, false);
    EXPECT_FALSE(tick.pulseShown);
    EXPECT_FALSE(tick.moved) << "nothing moved: same phase, settled level, no pulse";
}

TEST(CurveDisplayMotion, LevelSmoothsTowardTheGainAndNonFiniteValuesAreIgnored)
{
    CurveDisplayModel display;
    display.advance(0.2f, 0.0f, 0, false);
    // The level moves half the way to the gain each tick: 1 becomes 0.5, then 0.25.
    EXPECT_FLOAT_EQ(display.level(), 0.5f);
    display.advance(0.2f, 0.0f, 0, false);
    EXPECT_FLOAT_EQ(display.level(), 0.25f);

    // A NaN phase leaves phase -1. An infinite gain is treated as 1, so the level becomes 0.25 +
    // (1 - 0.25) * 0.5 = 0.625.
    display.advance(std::nanf(""), std::numeric_limits<float>::infinity(), 0, false);
    EXPECT_EQ(display.phase(), -1.0f);
    EXPECT_TRUE(std::isfinite(display.level()));
    EXPECT_FLOAT_EQ(display.level(), 0.625f); // toward a gain of 1
}

TEST(CurveDisplayPlayhead, RidesOnTheValuesAndRestsAtTheEnd)
{
    struct Case
    {
        float displayPhase, drawnAt;
    };
    // Phase -1, values past 1 and NaN all draw the playhead at the end of the curve.
    for (const auto& c :
         { Case { -1.0f, 1.0f }, Case { 0.25f, 0.25f }, Case { 1.5f, 1.0f }, Case { std::nanf(""), 1.0f } })
        EXPECT_EQ(CurveDisplayModel::playheadPhase(c.displayPhase), c.drawnAt) << c.displayPhase;

    CurveDisplayModel display;
    ParamSnapshot q;
    q.curve = 4;
    display.takeSettings(q, 0);
    // With no custom table, factory curve 4 is drawn.
    display.computeValues(nullptr, designPlot);
    const auto& v = display.values();
    // Half way between two display points, half way between their values.
    const auto p = display.playheadPoint(10.5f / 256.0f, designPlot);
    // The playhead is placed linearly between display points. Phase 10.5/256 lies midway between
    // values 10 and 11, in x and in y.
    EXPECT_FLOAT_EQ(p.x, 14.0f + 592.0f * 10.5f / 256.0f);
    EXPECT_FLOAT_EQ(p.y, v[10] + (v[11] - v[10]) * 0.5f);
    EXPECT_EQ(display.playheadPoint(1.0f, designPlot).y, v[256]);
}

TEST(CurveDisplayLiquid, LevelFollowsTheGainAndNeedsRoomBelowThePlotTop)
{
    CurveDisplayModel display; // level 1
    // At level 1 the surface stands at the plot top, y 22.
    EXPECT_FLOAT_EQ(display.liquidLevel(222, designPlot), 1.0f);
    EXPECT_FLOAT_EQ(display.liquidSurface(222, designPlot), 22.0f);
    for (int i = 0; i < 60; ++i)
        display.advance(0.0f, 0.0f, 0, false);
    // At gain 0 only the strip below the plot is full.
    EXPECT_NEAR(display.liquidLevel(222, designPlot), 16.0f / 200.0f, 1e-5f);
    // A 22 px view puts the plot top at the view's bottom. With no room below it, the level is 0
    // and the surface stays at 22.
    EXPECT_EQ(display.liquidLevel(22, CurvePlot::forView(620, 22)), 0.0f);
    EXPECT_EQ(display.liquidSurface(22, CurvePlot::forView(620, 22)), 22.0f);
}
