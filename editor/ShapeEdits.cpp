/*
 * Edits a custom curve in place over its first numPoints points, clamped to the array's size:
 * mirroring writes a fresh copy, inverting rewrites each y, and clearing swaps in the default.
 */
#include "ShapeEdits.h"

#include <juce_core/juce_core.h>

namespace
{
// A count outside 0..64 would index past the points; the store repairs the rest.
int usedPoints(const Uvo::ShapeData& shape) noexcept { return juce::jlimit(0, Uvo::maxShapePoints, shape.numPoints); }
} // namespace

void mirrorShape(Uvo::ShapeData& shape) noexcept
{
    const int n = usedPoints(shape);
    // A separate copy is needed because writing in place would overwrite points still to be read
    // from the far end.
    Uvo::ShapeData mirrored;
    mirrored.numPoints = n;

    for (int i = 0; i < n; ++i)
    {
        const auto& source = shape.points[(size_t) (n - 1 - i)];
        auto& point = mirrored.points[(size_t) i];
        point.x = 1.0f - source.x;
        point.y = source.y;
        // With n = 3, new point 0 takes -old[1].curvature, new point 1 takes -old[0].curvature,
        // and new point 2 takes 0.
        point.curvature = i + 1 < n ? -shape.points[(size_t) (n - 2 - i)].curvature : 0.0f;
    }

    shape = mirrored;
}

void invertShape(Uvo::ShapeData& shape) noexcept
{
    const int n = usedPoints(shape);
    for (int i = 0; i < n; ++i)
        shape.points[(size_t) i].y = 1.0f - shape.points[(size_t) i].y;
}

void clearShape(Uvo::ShapeData& shape) noexcept { shape = Uvo::defaultShape(); }
