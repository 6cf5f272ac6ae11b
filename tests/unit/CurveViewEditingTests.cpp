// Point editing on the curve view through synthetic mouse events, checked through the store's
// curve, its undo stack and its gesture flag.

#include "CurveViewTestSupport.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace CurveViewTesting;

namespace
{
// Five points over the 620 x 222 view (plot 14, 22, 592 x 184): rising, falling, rising, rising.
const Uvo::ShapeData fivePoints = makeShape({ { 0.0f, 0.2f, 0.0f },
                                              { 0.25f, 0.9f, 0.3f },
                                              { 0.5f, 0.4f, 0.0f },
                                              { 0.75f, 0.6f, -0.2f },
                                              { 1.0f, 1.0f, 0.0f } });

// Exact comparison through the shape type's own operator==, with no tolerance, so a curve only
// counts as unchanged if every compared value lands on the very same float again.
bool sameShape(const Uvo::ShapeData& a, const Uvo::ShapeData& b) { return a == b; }
} // namespace

// Fixture for edit-mode tests. The helpers set the curve, count undo steps from a per-case
// baseline, and turn point and handle indices into screen positions. Coordinates assume the 620 x
// 222 view with its plot at (14, 22), 592 x 184, so a normalized point (x, level) maps to (14 +
// 592x, 206 - 184·level).
class CurveViewEditing : public CurveViewTest
{
public:
    // Resets the view to a known state for each case: grid divisions first, then the curve, edit
    // mode, a refresh from the processor and a render. Cases call it at their start so that no
    // curve, drag or undo count carries over from the case before.
    void startWith(const Uvo::ShapeData& shape, int grid = 8)
    {
        processor.gridDivisions.store(grid);
        processor.setCustomShape(shape);
        view.setEditMode(true);
        view.refreshFromProcessor();
        render();
        // The baseline is taken last so that whatever setCustomShape itself pushed onto the undo
        // stack is not counted as a step made by the mouse.
        baselineUndo = undoDepth();
    }

    // Counts steps since the last startWith. It is only meaningful while history grows; the
    // restored-state case checks undoDepth() directly instead.
    int newUndoSteps() { return undoDepth() - baselineUndo; }

    // Five points, point 2 pressed and dragged 23 px up: returns where it was pressed, and the
    // curve the drag made.
    juce::Point<float> dragPointTwoUp(Uvo::ShapeData& dragged)
    {
        startWith(fivePoints, 8);
        const auto point = screenOf(fivePoints, 2);
        press(point);
        // 23 px is exactly 0.125 of the 184 px plot, so point 2 moves from level 0.4 towards
        // 0.525. With grid 8, levels snap to sixteenths: 8.4 rounds to 8, giving 0.5. The curve
        // therefore really changes, which the next check relies on.
        dragTo(point + juce::Point<float>(0.0f, -23.0f));
        dragged = currentShape();
        // Guards the callers: if the drag left the curve untouched, their undo, redo and "keeps
        // the change" comparisons would prove nothing.
        EXPECT_FALSE(sameShape(dragged, fivePoints));
        return point;
    }

    // The handle is looked up from the view itself rather than computed here. The EXPECT fails the
    // test when the view reports no handle for that segment; p then keeps its default value.
    juce::Point<float> handleOf(const Uvo::ShapeData& shape, int segment)
    {
        juce::Point<float> p;
        EXPECT_TRUE(view.handlePosition(shape, segment, p));
        return p;
    }

    int baselineUndo = 0;
};

//==============================================================================
TEST_F(CurveViewEditing, HitTestRadiiAndPriorities)
{
    // Every point lies at level 0.5, which is y = 206 - 92 = 114. The middle point is at x 14 +
    // 296 = 310, so the mouse at 319 is exactly 9 px away.
    const auto flat = makeShape({ { 0.0f, 0.5f, 0.0f }, { 0.5f, 0.5f, 0.0f }, { 1.0f, 0.5f, 0.0f } });
    // Two points 9.25 px apart: x 0.5 is at 310, x 33/64 at 319.25.
    const auto twins =
        makeShape({ { 0.0f, 0.5f, 0.0f }, { 0.5f, 0.5f, 0.0f }, { 0.515625f, 0.5f, 0.0f }, { 1.0f, 0.5f, 0.0f } });
    // Segment 0 runs on screen from (14, 206) to (310, 22). Its straight handle sits at the
    // middle, (162, 114), so a mouse at x 170 is exactly 8 px from it.
    const auto rising = makeShape({ { 0.0f, 0.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    // The same as rising, but with curvature 0.5 on segment 0. The case below puts its handle at
    // level 0.8, which is y = 206 - 147.2 = 58.8, not at the straight middle.
    const auto bent = makeShape({ { 0.0f, 0.0f, 0.5f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    // A 16 px wide segment climbing 3.7 px: its handle lies 2 px from the mouse, the point 6.2 px.
    const auto shortRise = makeShape(
        { { 0.0f, 0.5f, 0.0f }, { 0.5f, 0.5f, 0.0f }, { 0.5f + 16.0f / 592.0f, 0.52f, 0.0f }, { 1.0f, 0.52f, 0.0f } });
    // Segment 1 is 13 px wide and climbs the full height; the 15 px version below does get a
    // handle. A handle therefore needs a minimum width, which lies somewhere above 13 px and at
    // most 15 px.
    const auto narrow13 = makeShape(
        { { 0.0f, 0.0f, 0.0f }, { 0.5f, 0.0f, 0.0f }, { 0.5f + 13.0f / 592.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    const auto narrow15 = makeShape(
        { { 0.0f, 0.0f, 0.0f }, { 0.5f, 0.0f, 0.0f }, { 0.5f + 15.0f / 592.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    // Segment 0 climbs 0.003, which is about 0.55 px, and shows no handle. The barelyRising curve
    // climbs 0.005, about 0.92 px, and does show one.
    const auto almostFlat = makeShape({ { 0.0f, 0.5f, 0.0f }, { 0.5f, 0.503f, 0.0f }, { 1.0f, 0.503f, 0.0f } });
    const auto barelyRising = makeShape({ { 0.0f, 0.5f, 0.0f }, { 0.5f, 0.505f, 0.0f }, { 1.0f, 0.505f, 0.0f } });

    // Expected hits are {kind, index}: kind 0 with index -1 means nothing, kind 1 is a point
    // index, and kind 2 is a segment index, counted by its left point. The shape members refer to
    // the locals above, which outlive the loop.
    const struct
    {
        const char* name;
        const Uvo::ShapeData& shape;
        juce::Point<float> mouse;
        CurveView::Hit expected;
    } cases[] = {
        { "point exactly 9 px away", flat, { 319.0f, 114.0f }, { 0, -1 } },
        { "point 8.99 px away", flat, { 318.99f, 114.0f }, { 1, 1 } },
        { "equal distance: lower index", twins, { 314.625f, 114.0f }, { 1, 1 } },
        { "nearer of two", twins, { 316.0f, 114.0f }, { 1, 2 } },
        { "point beats a nearer handle", shortRise, { 316.0f, 112.5f }, { 1, 1 } },
        { "handle exactly 8 px away", rising, { 170.0f, 114.0f }, { 0, -1 } },
        { "handle 7.99 px away", rising, { 169.99f, 114.0f }, { 2, 0 } },
        { "handle at the bent level", bent, { 162.0f, 206.0f - 0.8f * 184.0f }, { 2, 0 } },
        { "bent handle not at the straight middle", bent, { 162.0f, 114.0f }, { 0, -1 } },
        { "segment 13 px wide: no handle", narrow13, { 310.0f + 6.5f, 114.0f }, { 0, -1 } },
        { "segment 15 px wide: handle", narrow15, { 310.0f + 7.5f, 114.0f }, { 2, 1 } },
        { "level change 0.003: no handle", almostFlat, { 162.0f, 206.0f - 0.5015f * 184.0f }, { 0, -1 } },
        { "level change 0.005: handle", barelyRising, { 162.0f, 206.0f - 0.5025f * 184.0f }, { 2, 0 } },
        { "empty space", rising, { 400.0f, 180.0f }, { 0, -1 } },
    };

    // The curve hit test answers only in edit mode; the last check repeats one hit with edit mode
    // off.
    view.setEditMode(true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No refreshFromProcessor runs between cases, so each case relies on hitTestCurve
        // following the processor's curve as soon as it is set.
        processor.setCustomShape(c.shape);
        // On failure, the stream calls hitTestCurve again to print the kind and index that were
        // actually returned.
        EXPECT_EQ(view.hitTestCurve(c.mouse), c.expected)
            << "got " << view.hitTestCurve(c.mouse).kind << ", " << view.hitTestCurve(c.mouse).index;
    }

    view.setEditMode(false);
    processor.setCustomShape(flat);
    // With edit mode off, even a mouse exactly on the middle point, at (310, 114), reports
    // nothing.
    EXPECT_EQ(view.hitTestCurve({ 310.0f, 114.0f }), CurveView::Hit {});
}

TEST_F(CurveViewEditing, TheComponentStillTakesTheMouseEverywhere)
{
    // The curve hit test is the view's own: the component-level test that decides whether the
    // view gets the mouse at all is left alone, in either mode and away from any point.
    startWith(fivePoints);
    // Covers the view's corners, its inside, and the plot's own top-left corner. (1, 1) and (610,
    // 215) lie outside the plot, so the component still takes the mouse away from the curve.
    const juce::Point<int> spots[] = { { 1, 1 }, { 300, 200 }, { 610, 215 }, { 14, 22 } };
    for (const bool edit : { true, false })
    {
        view.setEditMode(edit);
        for (const auto p : spots)
            EXPECT_TRUE(view.hitTest(p.x, p.y)) << p.x << ", " << p.y;
    }
}

//==============================================================================
TEST_F(CurveViewEditing, InsertionSnapsAndMarginsAndLimits)
{
    // The only segment has curvature 0.35. Every point inserted here carries 0.35, the value of
    // the segment the new point splits.
    const auto twoPoints = makeShape({ { 0.0f, 1.0f, 0.35f }, { 1.0f, 1.0f, 0.0f } });
    // The interior point sits at x 0.5 with curvature 0.1. A click at the same x inserts after it,
    // at index 2, and takes 0.1.
    const auto sameX = makeShape({ { 0.0f, 1.0f, 0.0f }, { 0.5f, 0.3f, 0.1f }, { 1.0f, 1.0f, 0.0f } });
    // 64 evenly spaced points alternating between levels 0.2 and 0.8. At this count, the case
    // below shows the press inserts nothing.
    Uvo::ShapeData full;
    full.numPoints = 64;
    for (int i = 0; i < 64; ++i)
        full.points[(size_t) i] = { (float) i / 63.0f, (i % 2) != 0 ? 0.2f : 0.8f, 0.0f };

    // Maps a normalized position to the screen: x 0.13 gives 14 + 76.96 = 90.96, and level 0.52
    // gives 206 - 95.68 = 110.32.
    const auto atLevel = [](float x, float y) { return juce::Point<float>(14.0f + 592.0f * x, 206.0f - 184.0f * y); };

    struct Case
    {
        const char* name;
        const Uvo::ShapeData& shape;
        int grid;
        juce::Point<float> mouse;
        juce::ModifierKeys mods;
        // When inserted is false, index, x, y and curvature are not read.
        bool inserted;
        int index;
        float x, y, curvature;
    };
    // Snapping rounds to the nearest grid line. With grid 4, x 0.1 is 0.4 quarters, which rounds
    // to 0 and is then clamped to 0.0005 so it stays right of the first point; x 0.13 is 0.52
    // quarters, giving 0.25. Level 0.52 is 8.32 sixteenths, giving 0.5. The margin cases accept 3
    // px outside (clamped into the plot) and refuse 5 px. At the bottom, 4 px below (y 210) is
    // refused and 3.9 px below is accepted.
    const Case cases[] = {
        { "grid 4, x 0.1 snaps to 0 then the clamp", twoPoints, 4, atLevel(0.1f, 0.5f), leftButton, true, 1, 0.0005f,
          0.5f, 0.35f },
        { "grid 4, x 0.13 snaps to 0.25", twoPoints, 4, atLevel(0.13f, 0.5f), leftButton, true, 1, 0.25f, 0.5f, 0.35f },
        { "Ctrl: no snap", twoPoints, 4, atLevel(0.13f, 0.52f), leftWithCtrl, true, 1, 0.13f, 0.52f, 0.35f },
        { "Alt: no snap", twoPoints, 4, atLevel(0.13f, 0.52f), leftWithAlt, true, 1, 0.13f, 0.52f, 0.35f },
        { "grid 4: level to sixteenths", twoPoints, 4, atLevel(0.13f, 0.52f), leftButton, true, 1, 0.25f, 0.5f, 0.35f },
        { "grid 0: nothing snaps", twoPoints, 0, atLevel(0.13f, 0.52f), leftButton, true, 1, 0.13f, 0.52f, 0.35f },
        { "3 px left of the plot", twoPoints, 8, { 11.0f, 114.0f }, leftButton, true, 1, 0.0005f, 0.5f, 0.35f },
        { "3 px above the plot", twoPoints, 0, { 300.0f, 19.0f }, leftButton, true, 1, 286.0f / 592.0f, 1.0f, 0.35f },
        { "5 px left of the plot", twoPoints, 8, { 9.0f, 114.0f }, leftButton, false, 0, 0, 0, 0 },
        { "5 px above the plot", twoPoints, 8, { 300.0f, 17.0f }, leftButton, false, 0, 0, 0, 0 },
        { "bottom edge of the margin is outside", twoPoints, 8, { 300.0f, 210.0f }, leftButton, false, 0, 0, 0, 0 },
        { "just inside the bottom margin",
          twoPoints,
          0,
          { 300.0f, 209.9f },
          leftButton,
          true,
          1,
          286.0f / 592.0f,
          0.0f,
          0.35f },
        { "same x goes after the existing point", sameX, 4, atLevel(0.5f, 0.9f), leftButton, true, 2, 0.5f, 0.875f,
          0.1f },
        { "64 points: refused", full, 8, atLevel(0.3f, 0.95f), leftButton, false, 0, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        startWith(c.shape, c.grid);
        const auto before = currentShape();

        press(c.mouse, c.mods);
        // A refused press must leave no trace: the curve is unchanged, there is no drag, no open
        // gesture, and the release commits no step.
        if (!c.inserted)
        {
            EXPECT_TRUE(sameShape(currentShape(), before));
            EXPECT_FALSE(view.isDragging());
            EXPECT_FALSE(processor.isShapeGestureOpen());
            release(c.mouse, c.mods);
            EXPECT_EQ(newUndoSteps(), 0);
            continue;
        }

        const auto after = currentShape();
        // Asserted so that indexing `after` at c.index below stays within the points that were
        // inserted.
        ASSERT_EQ(after.numPoints, before.numPoints + 1);
        const auto& p = after.points[(size_t) c.index];
        // The 2e-5 tolerance absorbs the float error of the screen mapping, for example 286 / 592
        // for the x values near the margins.
        EXPECT_NEAR(p.x, c.x, 2e-5f);
        EXPECT_NEAR(p.y, c.y, 2e-5f);
        EXPECT_FLOAT_EQ(p.curvature, c.curvature);

        // Grabbed at once; released without moving, the insertion is one undo step.
        EXPECT_TRUE(view.isDragging());
        // The new point is grabbed at once as a point drag, kind 1, so moving before release would
        // carry it along.
        EXPECT_EQ(view.getDrag(), (CurveView::Hit { 1, c.index }));
        EXPECT_TRUE(processor.isShapeGestureOpen());
        // A release without movement still keeps the insertion as one step. Compare a plain click
        // on an existing point, which pushes nothing.
        release(c.mouse, c.mods);
        EXPECT_FALSE(processor.isShapeGestureOpen());
        EXPECT_EQ(newUndoSteps(), 1);
    }
}

TEST_F(CurveViewEditing, InsertedPointFollowsTheMouseUntilRelease)
{
    startWith(makeShape({ { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } }), 8);
    // Pressing at x 0.5 between the only two points inserts the new point at index 1.
    press({ 14.0f + 592.0f * 0.5f, 114.0f });
    dragTo({ 14.0f + 592.0f * 0.625f, 206.0f - 184.0f * 0.25f });
    // The second step moves back left of the first one. The final x 0.375 (3/8) and level 0.125
    // (2/16) both lie on grid lines, so FLOAT_EQ can match exactly.
    dragTo({ 14.0f + 592.0f * 0.375f, 206.0f - 184.0f * 0.125f });
    release({ 14.0f + 592.0f * 0.375f, 206.0f - 184.0f * 0.125f });

    const auto shape = currentShape();
    ASSERT_EQ(shape.numPoints, 3);
    EXPECT_FLOAT_EQ(shape.points[1].x, 0.375f);
    EXPECT_FLOAT_EQ(shape.points[1].y, 0.125f);
    // The insertion and both drag steps together form a single undo step.
    EXPECT_EQ(newUndoSteps(), 1);
}

//==============================================================================
TEST_F(CurveViewEditing, DraggingPoints)
{
    const auto at = [](float x, float y) { return juce::Point<float>(14.0f + 592.0f * x, 206.0f - 184.0f * y); };
    struct Case
    {
        const char* name;
        int point;
        juce::Point<float> to;
        juce::ModifierKeys mods;
        float x, y;
    };
    // Point 2 starts at (0.5, 0.4). x 0.6 × 8 = 4.8 rounds to 5/8 = 0.625, and level 0.34 × 16 =
    // 5.44 rounds to 5/16 = 0.3125. Its neighbours at x 0.25 and 0.75 bound its x, snapped or not.
    // The end points keep x 0 and x 1. Point 1 dragged to level 1.4 is clamped to 1.0, and its x
    // 0.2 × 8 = 1.6 rounds to 0.25.
    const Case cases[] = {
        { "snapped to the grid of 8 and sixteenths", 2, at(0.6f, 0.34f), leftButton, 0.625f, 0.3125f },
        { "Ctrl: free", 2, at(0.6f, 0.34f), leftWithCtrl, 0.6f, 0.34f },
        { "past the next point stops at its x", 2, at(0.9f, 0.5f), leftButton, 0.75f, 0.5f },
        { "past the next point, unsnapped", 2, at(0.9f, 0.5f), leftWithAlt, 0.75f, 0.5f },
        { "past the previous point stops at its x", 2, at(0.1f, 0.5f), leftButton, 0.25f, 0.5f },
        { "first point moves only vertically", 0, at(0.3f, 0.75f), leftButton, 0.0f, 0.75f },
        { "last point moves only vertically", 4, at(0.6f, 0.0625f), leftButton, 1.0f, 0.0625f },
        { "clamped to the plot", 1, at(0.2f, 1.4f), leftButton, 0.25f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        startWith(fivePoints, 8);
        const auto from = screenOf(fivePoints, c.point);
        press(from, c.mods);
        // The press must grab the point as a point drag; otherwise the drag below would test
        // something else.
        ASSERT_EQ(view.getDrag(), (CurveView::Hit { 1, c.point }));
        dragTo(c.to, c.mods);
        release(c.to, c.mods);

        const auto shape = currentShape();
        ASSERT_EQ(shape.numPoints, 5);
        EXPECT_NEAR(shape.points[(size_t) c.point].x, c.x, 2e-5f);
        EXPECT_NEAR(shape.points[(size_t) c.point].y, c.y, 2e-5f);
        // Only the dragged point may move; the x of every other point must stay bit-for-bit the
        // same.
        for (int i = 0; i < 5; ++i)
            if (i != c.point)
                EXPECT_EQ(shape.points[(size_t) i].x, fivePoints.points[(size_t) i].x) << i;
        EXPECT_EQ(newUndoSteps(), 1);
    }
}

TEST_F(CurveViewEditing, AGestureIsOneUndoStepAndAClickWithoutMovementNone)
{
    startWith(fivePoints, 8);
    const auto from = screenOf(fivePoints, 2);

    // A press and release with no movement opens nothing that would leave a step.
    press(from);
    release(from);
    EXPECT_EQ(newUndoSteps(), 0);

    press(from);
    // Twenty steps of 3 px, 60 px in all, make up one gesture.
    for (int step = 1; step <= 20; ++step)
        dragTo(from + juce::Point<float>(0.0f, -3.0f * (float) step));
    release(from + juce::Point<float>(0.0f, -60.0f));
    EXPECT_EQ(newUndoSteps(), 1);

    // A single undo restores the press-time curve, so all twenty steps sit in one entry.
    ASSERT_TRUE(processor.undoShape());
    EXPECT_TRUE(sameShape(currentShape(), fivePoints));

    // Dragged away and back to where it started (a point on the grid): nothing changed,
    // nothing to undo.
    auto onGrid = fivePoints;
    // 0.375 is 6/16, a sixteenths grid value. A drag back to the press position therefore snaps to
    // exactly the same float, and the exact comparison holds.
    onGrid.points[2].y = 0.375f;
    startWith(onGrid, 8);
    const auto start = screenOf(onGrid, 2);
    press(start);
    dragTo(start + juce::Point<float>(40.0f, -40.0f));
    // Confirms the curve really changed in the middle of the gesture, so the zero count below
    // comes from the final comparison and not from an idle drag.
    ASSERT_FALSE(sameShape(currentShape(), onGrid));
    dragTo(start);
    release(start);
    EXPECT_TRUE(sameShape(currentShape(), onGrid));
    // The gesture ends equal to where it began, so no step is pushed even though intermediate
    // steps wrote to the curve.
    EXPECT_EQ(newUndoSteps(), 0);
}

TEST_F(CurveViewEditing, EveryDragStepStartsFromTheCurveAtThePress)
{
    // Grid 0 turns snapping off, so the expected position is the exact inverse of the screen
    // mapping.
    startWith(fivePoints, 0);
    const auto from = screenOf(fivePoints, 2);
    press(from);

    // Steps far up and back down: the last one alone decides, nothing of the earlier ones stays.
    for (const float dy : { -60.0f, -120.0f, 40.0f, -23.0f })
        dragTo(from + juce::Point<float>(0.0f, dy));
    release(from + juce::Point<float>(0.0f, -23.0f));

    auto expected = fivePoints;
    // fromScreen gives the normalized position of the last mouse position; 23 px up is 0.125 of
    // level above 0.4.
    const auto last = view.fromScreen(from + juce::Point<float>(0.0f, -23.0f));
    expected.points[2].x = last.x;
    expected.points[2].y = last.y;
    // If steps added up, the offsets would sum to -163 px and clamp at the top. Only the position
    // of the last step on its own matches here.
    EXPECT_TRUE(sameShape(currentShape(), expected));
    EXPECT_EQ(newUndoSteps(), 1);
}

TEST_F(CurveViewEditing, DraggingHandles)
{
    struct Case
    {
        const char* name;
        int segment;
        std::vector<float> upSteps; // pixels above the press, one drag step each
        float curvature;
    };
    // Segment 0 rises from 0.2 to 0.9 with curvature 0, and segment 1 falls from 0.9 to 0.4 with
    // curvature 0.3. The same upward 45 px gives +0.5 on the rising segment and -0.5 on the
    // falling one, measured from the starting curvature. Segment 3 starts at -0.2, and 300 px down
    // stops at -1.
    const Case cases[] = {
        { "rising segment, 45 px up", 0, { 45.0f }, 0.5f },
        { "rising segment, 45 px down", 0, { -45.0f }, -0.5f },
        { "falling segment, 45 px up", 1, { 45.0f }, 0.3f - 0.5f },
        { "falling segment, 45 px down", 1, { -45.0f }, 0.3f + 0.5f },
        { "stops at +1", 0, { 200.0f }, 1.0f },
        { "stops at -1", 3, { -300.0f }, -1.0f },
        { "steps never add up", 0, { 15.0f, 30.0f, 45.0f }, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        startWith(fivePoints, 8);
        const auto from = handleOf(fivePoints, c.segment);
        press(from);
        ASSERT_EQ(view.getDrag(), (CurveView::Hit { 2, c.segment }));
        juce::Point<float> to = from;
        for (const float up : c.upSteps)
        {
            // Every step is also 3 px to the right. Each step is measured from the press, so steps
            // of 15, 30 and 45 end at 0.5, the same as a single step of 45.
            to = from + juce::Point<float>(3.0f, -up);
            dragTo(to);
        }
        release(to);

        const auto shape = currentShape();
        EXPECT_NEAR(shape.points[(size_t) c.segment].curvature, c.curvature, 1e-5f);
        // A handle drag touches only curvature; the level of the segment's left point stays
        // exactly as it was.
        EXPECT_EQ(shape.points[(size_t) c.segment].y, fivePoints.points[(size_t) c.segment].y);
        EXPECT_EQ(newUndoSteps(), 1);
    }
}

//==============================================================================
TEST_F(CurveViewEditing, RightPressDeletesInteriorPointsOnly)
{
    struct Case
    {
        const char* name;
        // Positions are computed through the fixture because screenOf and handleOf are members of
        // it.
        std::function<juce::Point<float>(CurveViewEditing&)> where;
        bool deletes;
    };
    const Case cases[] = {
        { "interior point", [](CurveViewEditing& t) { return t.screenOf(fivePoints, 2); }, true },
        { "first point", [](CurveViewEditing& t) { return t.screenOf(fivePoints, 0); }, false },
        { "last point", [](CurveViewEditing& t) { return t.screenOf(fivePoints, 4); }, false },
        { "handle", [](CurveViewEditing& t) { return t.handleOf(fivePoints, 1); }, false },
        { "empty space", [](CurveViewEditing&) { return juce::Point<float>(420.0f, 40.0f); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        startWith(fivePoints, 8);
        const auto where = c.where(*this);
        // A right press never starts a drag or a gesture, even where it deletes a point.
        press(where, rightButton);
        EXPECT_FALSE(view.isDragging());
        EXPECT_FALSE(processor.isShapeGestureOpen());
        // A right-button drag afterwards must neither move a point nor open a gesture.
        dragTo(where + juce::Point<float>(20.0f, 20.0f), rightButton);
        release(where, rightButton);

        const auto shape = currentShape();
        if (c.deletes)
        {
            ASSERT_EQ(shape.numPoints, 4);
            // Point 2 at x 0.5 is gone, so the former point 3, at x 0.75, now sits at index 2.
            EXPECT_EQ(shape.points[2].x, 0.75f);
            EXPECT_EQ(newUndoSteps(), 1);
        }
        else
        {
            EXPECT_TRUE(sameShape(shape, fivePoints));
            EXPECT_EQ(newUndoSteps(), 0);
        }
    }
}

TEST_F(CurveViewEditing, DoubleClicks)
{
    struct Case
    {
        const char* name;
        std::function<juce::Point<float>(CurveViewEditing&)> where;
        juce::ModifierKeys mods;
        int points;
        float curvatureOfSegment1;
    };
    // Deleting point 3 leaves segment 1's curvature at 0.3, while straightening handle 1 sets it
    // to 0. End points stay, and a right-button double click changes nothing.
    const Case cases[] = {
        { "interior point is deleted", [](CurveViewEditing& t) { return t.screenOf(fivePoints, 3); }, leftButton, 4,
          0.3f },
        { "handle is straightened", [](CurveViewEditing& t) { return t.handleOf(fivePoints, 1); }, leftButton, 5,
          0.0f },
        { "first point stays", [](CurveViewEditing& t) { return t.screenOf(fivePoints, 0); }, leftButton, 5, 0.3f },
        { "last point stays", [](CurveViewEditing& t) { return t.screenOf(fivePoints, 4); }, leftButton, 5, 0.3f },
        { "right double click is ignored", [](CurveViewEditing& t) { return t.screenOf(fivePoints, 3); }, rightButton,
          5, 0.3f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        startWith(fivePoints, 8);
        const auto where = c.where(*this);
        doubleClick(where, c.mods);
        const auto shape = currentShape();
        EXPECT_EQ(shape.numPoints, c.points);
        EXPECT_FLOAT_EQ(shape.points[1].curvature, c.curvatureOfSegment1);
        const bool changed = !sameShape(shape, fivePoints);
        // A double click that changes the curve adds exactly one step; one that changes nothing
        // adds none.
        EXPECT_EQ(newUndoSteps(), changed ? 1 : 0);
    }

    // Straightening an already straight segment commits without adding a step.
    const auto straight = makeShape({ { 0.0f, 0.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    startWith(straight, 8);
    // Segment 0's curvature is already 0, so the straightening is committed but finds nothing to
    // push.
    doubleClick(handleOf(straight, 0));
    EXPECT_TRUE(sameShape(currentShape(), straight));
    EXPECT_EQ(newUndoSteps(), 0);
}

TEST_F(CurveViewEditing, DoubleClickInTheOrderJuceSendsItIsOneStep)
{
    // Press, release, press, release, then the double click.
    startWith(fivePoints, 8);
    const auto where = screenOf(fivePoints, 2);
    // The two press and release pairs on point 2 push nothing, since nothing moves; the double
    // click that follows deletes the point.
    press(where);
    release(where);
    press(where);
    release(where);
    doubleClick(where);

    EXPECT_EQ(currentShape().numPoints, 4);
    // The deletion must not leave a gesture open, even though it arrives after a press.
    EXPECT_FALSE(processor.isShapeGestureOpen());
    EXPECT_EQ(newUndoSteps(), 1);
}

TEST_F(CurveViewEditing, TheSecondPressOfADoubleClickAddsNoPoint)
{
    // With the grid on, the point that the first click adds (or nudges) lands on the grid, away
    // from the pointer; the second press of the double click then finds empty space there. It
    // must not add a second point on top of the first.
    const auto at = [](float x, float y) { return juce::Point<float>(14.0f + 592.0f * x, 206.0f - 184.0f * y); };
    // Point 1 at (0.3, 0.7) is on neither the 8-grid nor the sixteenths.
    const auto offGrid = makeShape({ { 0.0f, 0.2f, 0.0f }, { 0.3f, 0.7f, 0.0f }, { 1.0f, 1.0f, 0.0f } });

    const struct
    {
        const char* name;
        const Uvo::ShapeData& shape;
        juce::Point<float> first, firstRelease;
        int points;
    } cases[] = {
        { "double click on empty space", fivePoints, at(0.3f, 0.7f), at(0.3f, 0.7f), 6 },
        { "first click nudges a point onto the grid", offGrid, at(0.3f, 0.7f),
          at(0.3f, 0.7f) + juce::Point<float>(1, 0), 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        startWith(c.shape, 8);
        press(c.first);
        dragTo(c.firstRelease);
        release(c.firstRelease);
        // mouseDown is called directly so this press carries a click count of 2, as the second
        // press of a double click does.
        view.mouseDown(mouseAt(c.firstRelease, leftButton, 2));
        view.mouseUp(mouseAt(c.firstRelease, leftButton, 2));
        doubleClick(c.firstRelease);

        const auto shape = currentShape();
        EXPECT_EQ(shape.numPoints, c.points);
        // No two neighbouring points may share both x and level.
        for (int i = 1; i < shape.numPoints; ++i)
            EXPECT_FALSE(shape.points[(size_t) i].x == shape.points[(size_t) i - 1].x
                         && shape.points[(size_t) i].y == shape.points[(size_t) i - 1].y)
                << "points " << i - 1 << " and " << i << " lie on one another";
        EXPECT_FALSE(processor.isShapeGestureOpen());
        // The first click's insertion or nudge, and the second press, together leave exactly one
        // step.
        EXPECT_EQ(newUndoSteps(), 1);
    }
}

TEST_F(CurveViewEditing, DoubleClickWhileTheButtonIsDownStopsTheDrag)
{
    // A double click arriving during the second press: the drag that follows must not bring
    // the deleted point back from the press-time copy, and the release closes one undo step.
    startWith(fivePoints, 8);
    const auto where = screenOf(fivePoints, 2);
    press(where);
    release(where);
    press(where);
    // The double click arrives while the button is still down from the second press.
    doubleClick(where);
    ASSERT_EQ(currentShape().numPoints, 4);
    const auto deleted = currentShape();

    dragTo(where + juce::Point<float>(30.0f, -30.0f));
    dragTo(where + juce::Point<float>(-50.0f, 40.0f));
    // The press-time copy still holds all five points. A drag step rebuilt from it would bring
    // point 2 back, so the curve must stay as left by the deletion.
    EXPECT_TRUE(sameShape(currentShape(), deleted));
    // The gesture stays open until the release, so the deletion and the release close as a single
    // step.
    EXPECT_TRUE(processor.isShapeGestureOpen());

    release(where + juce::Point<float>(-50.0f, 40.0f));
    EXPECT_FALSE(processor.isShapeGestureOpen());
    EXPECT_EQ(newUndoSteps(), 1);
    ASSERT_TRUE(processor.undoShape());
    EXPECT_TRUE(sameShape(currentShape(), fivePoints));
}

// Another change of the curve between the press and the release (a pill button reached by
// Return while the pointer drags here, a menu, a host restoring a project): the change stays,
// the drag stops at once and never writes over it, and undo walks back through the curves that
// were shown, the drag as one step.
TEST_F(CurveViewEditing, AChangeDuringTheDragStopsItAndKeepsEveryCurveForUndo)
{
    // Differs from fivePoints only in the level of point 1.
    auto mirrored = fivePoints;
    mirrored.points[1].y = 0.05f;
    // A state blob made by a separate processor that holds mirrored. The scope destroys that
    // processor before any case runs.
    juce::MemoryBlock restored;
    {
        UvoAudioProcessor source;
        source.setCustomShape(mirrored);
        source.getStateInformation(restored);
    }

    struct Case
    {
        const char* name;
        std::function<void(UvoAudioProcessor&)> change;
        bool backToPress;   // the curve afterwards: the one at the press (undo), else `mirrored`
        int undoStepsAfter; // steps undo can take afterwards, beyond those before the press
    };
    // An undo during the drag returns to the press-time curve and leaves the drag redoable, adding
    // no new steps. A new curve keeps the drag as one step and adds its own, which makes 2. A
    // restore is flagged with -1 and checked as an empty history.
    const Case cases[] = {
        { "undo", [](UvoAudioProcessor& p) { p.undoShape(); }, true, 0 },
        { "a new curve", [&](UvoAudioProcessor& p) { p.setCustomShape(mirrored); }, false, 2 },
        { "a restored state",
          [&](UvoAudioProcessor& p) { p.setStateInformation(restored.getData(), (int) restored.getSize()); }, false,
          -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Uvo::ShapeData dragged;
        const auto point = dragPointTwoUp(dragged);

        c.change(processor);
        // Stands in for the editor's next timer tick, which is where the view notices the change
        // from outside and drops its drag.
        view.refreshFromProcessor(); // the editor's next tick
        EXPECT_FALSE(view.isDragging());
        EXPECT_EQ(view.getDrag(), CurveView::Hit {});
        const auto afterChange = currentShape();
        EXPECT_TRUE(sameShape(afterChange, c.backToPress ? fivePoints : mirrored));

        // Drag steps and the release after the drop must leave the changed curve exactly as it is.
        dragTo(point + juce::Point<float>(0.0f, 40.0f));
        release(point + juce::Point<float>(0.0f, 40.0f));
        EXPECT_TRUE(sameShape(currentShape(), afterChange));
        EXPECT_FALSE(processor.isShapeGestureOpen());

        if (c.undoStepsAfter < 0)
        {
            EXPECT_EQ(undoDepth(), 0); // a restore starts a fresh history
            continue;
        }
        EXPECT_EQ(newUndoSteps(), c.undoStepsAfter);
        if (c.undoStepsAfter == 2)
        {
            // Undo walks back through the curves that were shown: first the dragged one, then the
            // press-time one.
            ASSERT_TRUE(processor.undoShape());
            EXPECT_TRUE(sameShape(currentShape(), dragged));
            ASSERT_TRUE(processor.undoShape());
            EXPECT_TRUE(sameShape(currentShape(), fivePoints));
        }
        else
        {
            EXPECT_TRUE(processor.redoShape()); // the drag is still one redo away
            EXPECT_TRUE(sameShape(currentShape(), dragged));
        }
    }
}

// The same orders noticed at the next drag step, before any tick: the step is refused.
TEST_F(CurveViewEditing, ADragStepAfterAnUndoChangesNothing)
{
    Uvo::ShapeData dragged;
    const auto point = dragPointTwoUp(dragged);
    ASSERT_TRUE(processor.undoShape());
    // The version number recorded here shows that the drag step below writes nothing at all.
    const int version = processor.readShapeVersion();

    dragTo(point + juce::Point<float>(0.0f, 40.0f));
    EXPECT_EQ(processor.readShapeVersion(), version);
    EXPECT_TRUE(sameShape(currentShape(), fivePoints));
    // The refused step also ends the drag in the view, without waiting for a tick.
    EXPECT_FALSE(view.isDragging());
    release(point + juce::Point<float>(0.0f, 40.0f));
    EXPECT_EQ(newUndoSteps(), 0);
    // The refused step pushed nothing, so the undone drag can still be redone.
    EXPECT_TRUE(processor.canRedoShape());
}

//==============================================================================
TEST_F(CurveViewEditing, OutsideEditModeTheMouseChangesNothing)
{
    startWith(fivePoints, 8);
    view.setEditMode(false);
    // The cursor is captured after leaving edit mode, so this is the cursor for the non-editing
    // view.
    const auto cursor = view.getMouseCursor();
    const auto point = screenOf(fivePoints, 2);

    // A plain move with no buttons held must neither change the cursor nor set a hover.
    view.mouseMove(mouseAt(point, {}));
    EXPECT_EQ(view.getMouseCursor(), cursor);
    EXPECT_EQ(view.getHover(), CurveView::Hit {});

    press(point);
    dragTo(point + juce::Point<float>(30.0f, 30.0f));
    release(point + juce::Point<float>(30.0f, 30.0f));
    doubleClick(point);
    // A press on empty space, which in edit mode would insert a point.
    press({ 300.0f, 60.0f }); // empty space: no insertion either
    release({ 300.0f, 60.0f });

    EXPECT_TRUE(sameShape(currentShape(), fivePoints));
    EXPECT_EQ(newUndoSteps(), 0);
}

TEST_F(CurveViewEditing, LeavingEditModeMidDragStopsEditsAndTheReleaseClosesTheGesture)
{
    Uvo::ShapeData moved;
    const auto point = dragPointTwoUp(moved);

    // Leaving edit mode mid-drag stops further writes, but the release must still close the
    // gesture that is already open.
    view.setEditMode(false);
    dragTo(point + juce::Point<float>(0.0f, 40.0f));
    EXPECT_TRUE(sameShape(currentShape(), moved));

    release(point);
    EXPECT_FALSE(view.isDragging());
    EXPECT_EQ(view.getDrag(), CurveView::Hit {});
    EXPECT_FALSE(processor.isShapeGestureOpen());
    // The movement made before leaving edit mode is kept as one step.
    EXPECT_EQ(newUndoSteps(), 1);
}

TEST_F(CurveViewEditing, ClosingTheViewMidDragClosesTheGesture)
{
    startWith(fivePoints, 8);
    {
        // A second view on the same processor; the fixture's view takes no part in this drag.
        auto other = std::make_unique<CurveView>(processor);
        // Given the fixture's size, so the same screen positions hit point 2 here too.
        other->setSize(designWidth, designHeight);
        other->setEditMode(true);
        const auto point = screenOf(fivePoints, 2);
        other->mouseDown(mouseAt(point));
        other->mouseDrag(mouseAt(point + juce::Point<float>(0.0f, -30.0f)));
        ASSERT_TRUE(processor.isShapeGestureOpen());
    }
    // Destroying a view while it drags closes the gesture, keeping the movement as one step.
    EXPECT_FALSE(processor.isShapeGestureOpen());
    EXPECT_EQ(newUndoSteps(), 1);

    // Later edits get their own undo steps again.
    processor.setCustomShape(makeShape({ { 0.0f, 0.5f, 0.0f }, { 1.0f, 0.5f, 0.0f } }));
    // Once that gesture is closed, a new curve counts as a step of its own, which makes 2.
    EXPECT_EQ(newUndoSteps(), 2);
}

TEST_F(CurveViewEditing, HoverAndCursor)
{
    startWith(fivePoints, 8);
    const struct
    {
        juce::Point<float> at;
        CurveView::Hit hover;
        juce::MouseCursor::StandardCursorType cursor;
    } steps[] = {
        { screenOf(fivePoints, 1), { 1, 1 }, juce::MouseCursor::DraggingHandCursor },
        { handleOf(fivePoints, 2), { 2, 2 }, juce::MouseCursor::UpDownResizeCursor },
        { { 420.0f, 40.0f }, { 0, -1 }, juce::MouseCursor::CrosshairCursor },
    };
    for (const auto& s : steps)
    {
        view.mouseMove(mouseAt(s.at, {}));
        EXPECT_EQ(view.getHover(), s.hover);
        EXPECT_EQ(view.getMouseCursor(), juce::MouseCursor(s.cursor));
    }

    // Deleting the hovered point, or straightening the hovered handle, leaves nothing under the
    // pointer: the highlight and cursor must not stay on whatever took that index.
    const struct
    {
        const char* name;
        juce::Point<float> at;
        std::function<void(CurveViewEditing&, juce::Point<float>)> edit;
    } edits[] = {
        { "right press on a point", screenOf(fivePoints, 2),
          [](CurveViewEditing& t, juce::Point<float> p)
          {
              t.press(p, rightButton);
              t.release(p, rightButton);
          } },
        { "double click on a point", screenOf(fivePoints, 2),
          [](CurveViewEditing& t, juce::Point<float> p)
          {
              // Follows the order JUCE uses: a press and release with click count 1, another with
              // count 2, then the double click.
              for (int click = 1; click <= 2; ++click)
              {
                  t.view.mouseDown(t.mouseAt(p, leftButton, click));
                  t.view.mouseUp(t.mouseAt(p, leftButton, click));
              }
              t.doubleClick(p);
          } },
        { "double click on a handle", handleOf(fivePoints, 1),
          [](CurveViewEditing& t, juce::Point<float> p) { t.doubleClick(p); } },
    };
    for (const auto& e : edits)
    {
        SCOPED_TRACE(e.name);
        startWith(fivePoints, 8);
        view.mouseMove(mouseAt(e.at, {}));
        ASSERT_NE(view.getHover(), CurveView::Hit {});
        e.edit(*this, e.at);
        ASSERT_FALSE(sameShape(currentShape(), fivePoints));
        // The hover must match what now lies under the pointer, which is nothing, and not whatever
        // took the removed item's index.
        EXPECT_EQ(view.getHover(), view.hitTestCurve(e.at));
        EXPECT_EQ(view.getHover(), CurveView::Hit {});
        EXPECT_EQ(view.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::CrosshairCursor));
    }

    view.mouseMove(mouseAt(screenOf(fivePoints, 1), {}));
    render();
    // Leaving the view with a point hovered clears the hover and marks the overlay dirty so the
    // highlight is redrawn. The render just before this cleared the flag.
    view.mouseExit(mouseAt({ -5.0f, -5.0f }, {}));
    EXPECT_EQ(view.getHover(), CurveView::Hit {});
    EXPECT_TRUE(view.isOverlayLayerDirty());

    // Leaving again with nothing hovered changes nothing.
    render();
    // With nothing hovered, leaving again has nothing to redraw, so the flag stays clear after the
    // render.
    view.mouseExit(mouseAt({ -5.0f, -5.0f }, {}));
    EXPECT_FALSE(view.isOverlayLayerDirty());
}
