#pragma once

#include "editor/curve/CurvePlot.h"
#include "engine/ParamSnapshot.h"
#include "shapes/CurveTables.h"

#include <array>
#include <cstdint>
#include <memory>

// What the curve view shows of the engine, without drawing it: the displayed curve (the values
// the engine plays, computed with the engine's own table, smoothing, tension and amount
// functions), the playhead, the trigger pulse and the liquid level, and the rules that say when
// any of them changed.
//
// Message thread only; no GUI module.
class CurveDisplayModel
{
public:
    static constexpr int numValues = 257;

    CurveDisplayModel();
    ~CurveDisplayModel();

    // The parameters and curve version the displayed curve depends on. True when they differ from
    // the last ones taken (a float by more than 5e-4): the values must then be computed again.
    bool takeSettings(const ParamSnapshot& params, int32_t shapeVersion) noexcept;
    // True when the grid differs from the last one taken.
    bool takeGrid(int32_t gridDivisions) noexcept;
    // The taken settings show the custom curve (its table must be handed to computeValues).
    bool showsCustomCurve() const noexcept { return custom; }

    // The screen y (view coordinates) of the displayed curve at 257 points of the cycle: point 0
    // is the table's end value (a cycle starts where the previous one ended), point i the phase
    // i / 256. The source is customTable when the custom curve is shown (a null table then reads
    // as the default factory curve), else the factory curve chosen.
    void computeValues(const Uvo::CurveTable* customTable, const CurvePlot& plot);
    const std::array<float, numValues>& values() const noexcept { return displayValues; }

    // One refresh tick with what the engine published: the playhead's phase (negative: no curve
    // running), the gain and the trigger count. Starts a pulse at a new trigger, decays it, and
    // smooths the level. curveChanged: the curve or grid changed in this tick.
    struct Tick
    {
        bool moved = false;      // anything shown moved (the caller repaints)
        bool pulseShown = false; // the pulse was or is visible: its area must be repainted
    };
    Tick advance(float phase, float gain, int32_t triggers, bool curveChanged) noexcept;

    float phase() const noexcept { return lastPhase; }
    float level() const noexcept { return smoothedLevel; }
    float pulse() const noexcept { return pulseValue; }

    // Where the playhead is drawn: at the phase read, at the end of the curve when none is
    // running (negative phase or NaN), never past the end.
    static float playheadPhase(float displayPhase) noexcept;
    // The position on the displayed curve at a phase of 0..1 (the values must be current).
    juce::Point<float> playheadPoint(float phase, const CurvePlot& plot) const noexcept;
    juce::Point<float> playhead(const CurvePlot& plot) const noexcept
    {
        return playheadPoint(playheadPhase(lastPhase), plot);
    }

    // The liquid's fill level 0..1 over the view's height below the plot top, following the
    // smoothed gain; 0 for a view too low to hold any liquid (22 units or less).
    float liquidLevel(int viewHeight, const CurvePlot& plot) const noexcept;
    // Its surface in view coordinates (the view's height when there is no liquid).
    float liquidSurface(int viewHeight, const CurvePlot& plot) const noexcept;

private:
    int32_t curve = -1;
    int32_t rate = -1; // only compared: a change rebuilds the curve
    int32_t grid = -1;
    bool custom = false;
    float amount = -1.0f;
    float tension = 0.0f;
    float smooth = 0.0f;
    int32_t shapeVersion = 0;

    std::unique_ptr<Uvo::CurveTable> smoothedTable; // allocated once, at construction
    std::unique_ptr<Uvo::CurveTable> scratchTable;
    std::array<float, numValues> displayValues {};

    float lastPhase = -1.0f;
    float lastLevel = 1.0f;
    float smoothedLevel = 1.0f;
    float pulseValue = 0.0f;
    int32_t lastTriggerCount = 0;
};
