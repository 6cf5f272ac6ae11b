#pragma once

#include "editor/curve/CurvePlot.h"
#include "shapes/ShapeData.h"

// The editing of a custom curve by pointer positions in the curve view, without a component:
// what lies under a position, inserting a point with grid snapping, dragging a point between its
// neighbours or a handle's curvature, deleting a point and straightening a segment. Every
// operation works on a curve record handed in and leaves storing it to the caller.
//
// No GUI module; any thread, no state beyond the plot and grid it was made with.

// What lies under a position: kind 0 nothing (index -1), 1 a point (its index), 2 a curvature
// handle (index of the segment's first point).
struct CurveHit
{
    enum Kind
    {
        nothing = 0,
        point = 1,
        handle = 2
    };
    int kind = nothing;
    int index = -1;
    bool operator==(const CurveHit& other) const noexcept { return kind == other.kind && index == other.index; }
    bool operator!=(const CurveHit& other) const noexcept { return !operator==(other); }
};

// A point or handle grabbed at a press: every drag step starts again from the curve as it was
// then, so a step depends only on that curve and the current position.
struct CurveDrag
{
    CurveHit target;
    Uvo::ShapeData startShape;
    juce::Point<float> startPosition;
    float startCurvature = 0.0f; // of the grabbed segment, for a handle

    static CurveDrag grab(const Uvo::ShapeData& shape, CurveHit target, juce::Point<float> position) noexcept;
};

class CurveEditModel
{
public:
    CurveEditModel(CurvePlot plotArea, int gridDivisions) noexcept : plot(plotArea), grid(gridDivisions) {}

    // Grid snapping of a time (to the grid's divisions) and a level (to sixteenths); noSnap
    // (Ctrl or Alt held) or a grid of 0 or below leaves them.
    float snapX(float x, bool noSnap) const noexcept;
    float snapY(float y, bool noSnap) const noexcept;

    // Points within 9 px (the nearest, the lower index on a tie) win over handles within 8 px.
    CurveHit hitTest(const Uvo::ShapeData& shape, juce::Point<float> position) const noexcept;

    // Inserts a point at a press on empty space (inside the plot grown by 4 px), snapped, kept
    // within 0.0005..0.9995 in time, after any points at the same time, with the curvature of the
    // point before it. The new point's index, or -1 when refused (outside, or 64 points).
    int insertPoint(Uvo::ShapeData& shape, juce::Point<float> position, bool noSnap) const noexcept;

    // The curve of a drag step at a position: a point follows it (an interior one in time too,
    // held between its neighbours; the end points only in level), a handle's curvature changes
    // by 1 per 90 px of vertical travel, up bending the segment upward, within -1..1. False when
    // the drag grabbed nothing that the curve holds.
    bool dragTo(const CurveDrag& drag, juce::Point<float> position, bool noSnap, Uvo::ShapeData& result) const noexcept;

    // Removes an interior point; the first and last stay. False when refused.
    static bool deletePoint(Uvo::ShapeData& shape, int index) noexcept;
    // Sets a segment's curvature to 0. False when there is no such segment.
    static bool straighten(Uvo::ShapeData& shape, int segment) noexcept;

    static int pointCount(const Uvo::ShapeData& shape) noexcept
    {
        return juce::jlimit(0, Uvo::maxShapePoints, shape.numPoints);
    }

private:
    CurvePlot plot;
    int grid = 0;
};
