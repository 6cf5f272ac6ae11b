#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace Uvo
{

/** Most points a custom curve can hold. */
constexpr int maxShapePoints = 64;

/** One point of a custom curve. */
struct ShapePoint
{
    float x = 0.0f;         // position in the cycle, 0..1
    float y = 1.0f;         // volume level: 0 is the deepest dip, 1 full volume
    float curvature = 0.0f; // bend of the segment that starts here, -1..1
};

/** A custom curve: a fixed-size value that owns no memory, cheap to copy.
    Only the first numPoints entries belong to the curve; the rest are carried
    along untouched by copies and ignored everywhere else.
*/
struct ShapeData
{
    std::array<ShapePoint, maxShapePoints> points {};
    int numPoints = 0;

    /** Same count, and the points in use hold the same values. Two values only
        differ when one is greater than the other, so NaNs never make a difference.
    */
    bool operator==(const ShapeData& other) const noexcept;
    bool operator!=(const ShapeData& other) const noexcept { return !operator==(other); }
};

/** The three-point pump the plug-in starts with: (0, 0, 0.55), (0.6, 1, 0), (1, 1, 0). */
ShapeData defaultShape() noexcept;

/** Repairs a curve in place so that it can be played: 2..64 points, every field
    in range (a NaN field becomes 0), x never decreasing, first x 0 and last x 1.
*/
void sanitiseShape(ShapeData& shape) noexcept;

/** The points text: "x,y,curvature" per point ("%.9g" numbers, always a '.'
    decimal point whatever the locale), points joined by ';'.
*/
juce::String shapeToString(const ShapeData& shape);

/** Parses a points text. On success the target receives the sanitised curve and
    true is returned; with fewer than two usable points it returns false and the
    target is left as it was.
*/
bool shapeFromString(const juce::String& text, ShapeData& target);

/** Bends the fraction of the way along a segment (0..1) by the curvature of the
    segment's first point. A positive curvature moves early, a negative one late;
    0 and 1 are kept.
*/
float curvatureWarp(float along, float curvature) noexcept;

} // namespace Uvo
