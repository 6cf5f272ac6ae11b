#pragma once

#include "shapes/ShapeData.h"

// The one-click edits of the custom curve (MIROIR, INVERSER, EFFACER). Each changes the
// curve in place; the caller hands the result to the store, which sanitises it.

// Reverses the curve in time: point i takes old point n-1-i at x = 1 - x. A segment keeps
// its bend seen from its other end, so its curvature moves to its new first point negated;
// the last point's curvature becomes 0.
void mirrorShape(Uvo::ShapeData& shape) noexcept;

// Turns the curve upside down: every y becomes 1 - y.
void invertShape(Uvo::ShapeData& shape) noexcept;

// Back to the plain default pump.
void clearShape(Uvo::ShapeData& shape) noexcept;
