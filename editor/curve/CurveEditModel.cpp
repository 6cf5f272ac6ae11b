/*
 * Maps pointer positions in the curve view onto edits of a custom curve record. Hit testing
 * compares the position with points and handles in screen space through the plot's conversions,
 * while insertion and dragging convert the position back into curve units and snap it to the grid.
 * A drag keeps no state between steps: CurveDrag::grab copies the curve and the press position
 * once, and each dragTo rebuilds its result from that copy, so a step never builds on the one
 * before. Every routine takes the point count through pointCount's clamp before it indexes the
 * points.
 */
#include "editor/curve/CurveEditModel.h"

#include <cmath>

namespace
{
constexpr float pointHitRadius = 9.0f;
constexpr float handleHitRadius = 8.0f;
constexpr float pixelsPerCurvature = 90.0f;
constexpr float insertMargin = 4.0f;
constexpr float firstInsertX = 0.0005f;
constexpr float lastInsertX = 0.9995f;
constexpr float levelSnapSteps = 16.0f;
} // namespace

CurveDrag CurveDrag::grab(const Uvo::ShapeData& shape, CurveHit target, juce::Point<float> position) noexcept
{
    CurveDrag drag;
    drag.target = target;
    drag.startShape = shape;
    drag.startPosition = position;
    // The start curvature is kept only for a handle whose index is within the clamped point count;
    // for a point it stays 0, and dragTo does not read it then.
    if (target.kind == CurveHit::handle && target.index >= 0 && target.index < CurveEditModel::pointCount(shape))
        drag.startCurvature = shape.points[(size_t) target.index].curvature;
    return drag;
}

float CurveEditModel::snapX(float x, bool noSnap) const noexcept
{
    // Rounds to the nearest multiple of 1/grid: with grid 8, x 0.30 gives round(2.4) = 2, so 0.25.
    if (noSnap || grid <= 0)
        return x;
    const auto g = (float) grid;
    return std::round(g * x) / g;
}

float CurveEditModel::snapY(float y, bool noSnap) const noexcept
{
    // The level snaps to sixteenths whatever the grid's value, which only switches snapping on: y
    // 0.40 gives round(6.4) = 6, so 0.375.
    if (noSnap || grid <= 0)
        return y;
    return std::round(levelSnapSteps * y) / levelSnapSteps;
}

CurveHit CurveEditModel::hitTest(const Uvo::ShapeData& shape, juce::Point<float> position) const noexcept
{
    const int n = pointCount(shape);

    CurveHit hit;
    // Starting at the radius keeps only points strictly nearer than 9 px; the strict comparison
    // keeps the lower index on a tie.
    float best = pointHitRadius;
    for (int i = 0; i < n; ++i)
    {
        const auto p = plot.toScreen(shape.points[(size_t) i].x, shape.points[(size_t) i].y);
        const float d = std::hypot(position.x - p.x, position.y - p.y);
        if (d < best)
        {
            best = d;
            hit = { CurveHit::point, i };
        }
    }

    // Handles are searched only when no point was hit, so a point wins over a handle under it;
    // fewer than two points means no segment.
    if (hit.kind != CurveHit::nothing || n < 2)
        return hit;

    best = handleHitRadius;
    for (int j = 0; j < n - 1; ++j)
    {
        juce::Point<float> p;
        if (!plot.handlePosition(shape, j, p))
            continue;
        const float d = std::hypot(position.x - p.x, position.y - p.y);
        if (d < best)
        {
            best = d;
            hit = { CurveHit::handle, j };
        }
    }
    return hit;
}

int CurveEditModel::insertPoint(Uvo::ShapeData& shape, juce::Point<float> position, bool noSnap) const noexcept
{
    const int n = pointCount(shape);
    const auto insertArea = plot.area().expanded(insertMargin);
    // Refused outside the grown plot, on a full curve, or on a curve with no first point to take
    // the curvature from.
    if (!insertArea.contains(position) || n >= Uvo::maxShapePoints || n < 1)
        return -1;

    const auto pos = plot.fromScreen(position);
    // Snapping comes before clamping, so a time snapped to 0 or 1 is still pulled back inside
    // 0.0005..0.9995.
    const float x = juce::jlimit(firstInsertX, lastInsertX, snapX(pos.x, noSnap));
    const float y = snapY(pos.y, noSnap);

    // The search starts at 1, so the new point never goes before the first; it stops at the first
    // later point. Times 0, 0.5, 1 and x 0.5 give i = 2.
    int i = 1;
    while (i < n && !(shape.points[(size_t) i].x > x))
        ++i;

    // Moves points from the top down, so none is overwritten before it has moved.
    for (int k = n; k > i; --k)
        shape.points[(size_t) k] = shape.points[(size_t) k - 1];
    shape.points[(size_t) i] = { x, y, shape.points[(size_t) i - 1].curvature };
    shape.numPoints = n + 1;
    return i;
}

bool CurveEditModel::dragTo(const CurveDrag& drag, juce::Point<float> position, bool noSnap,
                            Uvo::ShapeData& result) const noexcept
{
    // Each step starts again from the copy taken at the press.
    result = drag.startShape;
    const int n = pointCount(result);
    const int index = drag.target.index;

    if (drag.target.kind == CurveHit::point && index >= 0 && index < n)
    {
        const auto pos = plot.fromScreen(position);
        auto& point = result.points[(size_t) index];

        // End points keep their time and move only in level.
        if (index > 0 && index < n - 1)
        {
            const float x = snapX(pos.x, noSnap);
            const float previous = result.points[(size_t) index - 1].x;
            const float next = result.points[(size_t) index + 1].x;
            // Touching a neighbour is allowed: a time before the previous point takes its time, a
            // later one is capped at the next point's.
            point.x = x < previous ? previous : juce::jmin(x, next);
        }
        point.y = snapY(pos.y, noSnap);
        return true;
    }

    if (drag.target.kind == CurveHit::handle && index >= 0 && index + 1 < n)
    {
        const auto& a = result.points[(size_t) index];
        const auto& b = result.points[(size_t) index + 1];
        // The sign flips for a falling segment, so moving up bends the segment upward whichever
        // way it runs.
        const float sign = b.y < a.y ? -1.0f : 1.0f;
        // Screen y grows downward: 45 px up on a rising segment adds 0.5 to the start curvature.
        const float c = (drag.startPosition.y - position.y) / pixelsPerCurvature * sign + drag.startCurvature;
        result.points[(size_t) index].curvature = juce::jlimit(-1.0f, 1.0f, c);
        return true;
    }

    return false;
}

bool CurveEditModel::deletePoint(Uvo::ShapeData& shape, int index) noexcept
{
    const int n = pointCount(shape);
    if (index <= 0 || index >= n - 1)
        return false;
    for (int k = index; k < n - 1; ++k)
        shape.points[(size_t) k] = shape.points[(size_t) k + 1];
    shape.numPoints = n - 1;
    return true;
}

bool CurveEditModel::straighten(Uvo::ShapeData& shape, int segment) noexcept
{
    // A segment needs a point after it, so the last point's index is refused too.
    if (segment < 0 || segment + 1 >= pointCount(shape))
        return false;
    shape.points[(size_t) segment].curvature = 0.0f;
    return true;
}
