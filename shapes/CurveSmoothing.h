#pragma once

#include "shapes/CurveTables.h"
#include "shapes/ShapeData.h"

namespace Uvo
{

/** Window radius (0..655 table entries) for a smooth amount of 0..1. */
int smoothRadius(float smooth) noexcept;

/** Rounds a table with three passes of a circular moving average of 2r + 1
    entries over one period of 8192 entries; afterwards the end value equals the
    start value. A radius of 0 or less copies the source; radii above 4095 act as
    4095.

    The source may be the destination itself; the scratch table must be a third,
    distinct table. Allocates nothing, takes no lock: safe on the audio thread.
*/
void smoothCurveTable(const CurveTable& source, CurveTable& destination, CurveTable& scratch, int radius) noexcept;

/** Turns a table of depths back into an editable custom curve of at most 64
    points (levels, straight segments), by a Ramer-Douglas-Peucker simplification
    of 1025 samples that doubles the tolerance while it still needs 64 points.
    length is the number of table steps (8192). The result is sanitised.
*/
ShapeData fitPointsToTable(const CurveTable& table, int length, float tolerance) noexcept;

/** The tolerance a factory curve is fitted with when it becomes an editable curve. */
inline constexpr float factoryFitTolerance = 0.006f;

/** Factory curve `index` as an editable curve (an index outside 0..11 gives the default
    curve), as the store copies it and the editor saves or edits it. */
ShapeData factoryCurveAsShape(int index) noexcept;

} // namespace Uvo
