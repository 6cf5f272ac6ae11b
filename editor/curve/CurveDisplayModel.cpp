#include "editor/curve/CurveDisplayModel.h"

#include "engine/EngineRules.h"
#include "shapes/CurveSmoothing.h"

#include <cmath>

namespace
{
constexpr float paramThreshold = 5e-4f;
constexpr float tensionThreshold = 1e-6f;
constexpr float pulseDecay = 0.86f;
constexpr float pulseFloor = 0.02f;
} // namespace

CurveDisplayModel::CurveDisplayModel()
    : smoothedTable(std::make_unique<Uvo::CurveTable>()), scratchTable(std::make_unique<Uvo::CurveTable>())
{
}

CurveDisplayModel::~CurveDisplayModel() = default;

bool CurveDisplayModel::takeSettings(const ParamSnapshot& q, int32_t version) noexcept
{
    if (q.curve == curve && q.custom == custom && !(std::abs(q.amount - amount) > paramThreshold) && q.rate == rate
        && !(std::abs(q.tension - tension) > paramThreshold) && !(std::abs(q.smooth - smooth) > paramThreshold)
        && version == shapeVersion)
        return false;

    curve = q.curve;
    custom = q.custom;
    amount = q.amount;
    rate = q.rate;
    tension = q.tension;
    smooth = q.smooth;
    shapeVersion = version;
    return true;
}

bool CurveDisplayModel::takeGrid(int32_t gridDivisions) noexcept
{
    if (gridDivisions == grid)
        return false;
    grid = gridDivisions;
    return true;
}

void CurveDisplayModel::computeValues(const Uvo::CurveTable* customTable, const CurvePlot& plot)
{
    const Uvo::CurveTable* source = custom && customTable != nullptr ? customTable : nullptr;
    if (source == nullptr)
        source = &Uvo::factoryTable(custom ? -1 : curve); // an index outside 0..11 gives the default curve

    const int radius = Uvo::smoothRadius(smooth > 0.0f ? smooth : 0.0f); // NaN reads as 0
    if (radius > 0)
    {
        Uvo::smoothCurveTable(*source, *smoothedTable, *scratchTable, radius);
        source = smoothedTable.get();
    }

    const float t = EngineRules::clampTension(tension);
    const bool bends = t > tensionThreshold || t < -tensionThreshold;
    const float a = EngineRules::clampAmount(amount);
    const float h = plot.height;
    const float bottom = plot.bottom();

    for (int i = 0; i < numValues; ++i)
    {
        // Point 0 is the table's end value: the cycle drawn starts where the previous one ended.
        const double p = (i == 0 || i == numValues - 1) ? 1.0 : (double) i / 256.0;
        float depth = Uvo::tableValueAt(*source, p);
        if (bends)
            depth = Uvo::tensionWarp(depth, t);

        const float y = bottom - (1.0f - a * depth) * h;
        displayValues[(size_t) i] = std::isfinite(y) ? y : bottom;
    }
}

CurveDisplayModel::Tick CurveDisplayModel::advance(float phase, float gain, int32_t triggers,
                                                   bool curveChanged) noexcept
{
    // The engine never publishes a non-finite value; should one arrive, it must not stick in
    // the smoothed level or reach a path.
    if (!std::isfinite(phase))
        phase = -1.0f;
    if (!std::isfinite(gain))
        gain = 1.0f;

    const bool pulseWasShown = pulseValue > 0.0f;
    if (triggers != lastTriggerCount)
    {
        lastTriggerCount = triggers;
        pulseValue = 1.0f;
    }

    if (pulseValue > pulseFloor)
        pulseValue *= pulseDecay;
    else
        pulseValue = 0.0f;

    smoothedLevel += (gain - smoothedLevel) * 0.5f;

    Tick tick;
    tick.moved = curveChanged || std::abs(phase - lastPhase) > 1e-5f || std::abs(smoothedLevel - gain) > 0.002f
                 || pulseValue > 0.0f || std::abs(gain - lastLevel) > 1e-5f;
    tick.pulseShown = pulseValue > 0.0f || pulseWasShown;
    lastPhase = phase;
    lastLevel = gain;
    return tick;
}

float CurveDisplayModel::playheadPhase(float displayPhase) noexcept
{
    // The sign first: a negative phase means no curve is running and the playhead rests at the
    // end. A NaN also rests there.
    if (displayPhase < 0.0f)
        return 1.0f;
    return displayPhase <= 1.0f ? displayPhase : 1.0f;
}

juce::Point<float> CurveDisplayModel::playheadPoint(float phase, const CurvePlot& plot) const noexcept
{
    const float p = CurvePlot::clampUnit(phase);
    const float f = p * 256.0f;
    const int k = juce::jlimit(0, numValues - 2, (int) f);
    const float x = CurvePlot::left + plot.width * p;
    const float y =
        displayValues[(size_t) k] + (displayValues[(size_t) k + 1] - displayValues[(size_t) k]) * (f - (float) k);
    return { x, y };
}

float CurveDisplayModel::liquidLevel(int viewHeight, const CurvePlot& plot) const noexcept
{
    // Below 23 units there is no room under the labels for any liquid (and the level would
    // divide by zero or by a negative height).
    if (viewHeight <= 22)
        return 0.0f;
    const auto H = (float) viewHeight;
    return CurvePlot::clampUnit((H - plot.bottom() + plot.height * smoothedLevel) / (H - CurvePlot::top));
}

float CurveDisplayModel::liquidSurface(int viewHeight, const CurvePlot& plot) const noexcept
{
    const auto H = (float) viewHeight;
    if (viewHeight <= 22)
        return H;
    return H - (H - CurvePlot::top) * liquidLevel(viewHeight, plot);
}
