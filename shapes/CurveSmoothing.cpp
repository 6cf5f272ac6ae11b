#include "shapes/CurveSmoothing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace Uvo
{

namespace
{
constexpr int period = curveTableLast; // entry 8192 repeats the start of the next cycle
constexpr int maxRadius = period / 2 - 1;

// One circular moving-average pass from source into destination (distinct
// tables), as a running sum: the window total is computed once, then slid one
// entry at a time. The sum is kept in double so that sliding it over 8192
// entries adds no audible drift.
void movingAveragePass(const float* source, float* destination, int radius, float weight) noexcept
{
    double sum = 0.0;

    for (int offset = -radius; offset <= radius; ++offset)
        sum += static_cast<double>(source[offset < 0 ? offset + period : offset]);

    const auto windowWeight = static_cast<double>(weight);

    for (int entry = 0; entry < period; ++entry)
    {
        destination[entry] = static_cast<float>(windowWeight * sum);

        auto entering = entry + radius + 1;
        if (entering >= period)
            entering -= period;

        auto leaving = entry - radius;
        if (leaving < 0)
            leaving += period;

        sum = static_cast<double>(source[entering]) + sum - static_cast<double>(source[leaving]);
    }
}

constexpr int fitSamples = 1024; // sample steps; 1025 samples in all
constexpr int fitMaxPoints = maxShapePoints;

ShapeData fitOnce(const CurveTable& table, int length, float tolerance) noexcept
{
    std::array<float, fitSamples + 1> xs {};
    std::array<float, fitSamples + 1> ys {};
    std::array<bool, fitSamples + 1> kept {};

    constexpr auto lastEntry = static_cast<long long>(curveTableLast);

    for (int i = 0; i <= fitSamples; ++i)
    {
        auto index = (static_cast<long long>(length) * i) / fitSamples;
        index = index < 0 ? 0 : (index > lastEntry ? lastEntry : index);

        xs[static_cast<size_t>(i)] = static_cast<float>(i) / static_cast<float>(fitSamples);
        ys[static_cast<size_t>(i)] = 1.0f - table[static_cast<size_t>(index)];
    }

    kept[0] = true;
    kept[fitSamples] = true;

    // Split the span at the sample farthest from its chord until every sample
    // lies within the tolerance (Ramer-Douglas-Peucker), without recursion:
    // every pair that splits pushes two more, and only a newly kept sample
    // splits, so the stack never holds more than 2 * 1025 + 1 pairs.
    std::array<std::pair<int, int>, 2 * (fitSamples + 1) + 1> stack {};
    size_t depth = 0;
    stack[depth++] = { 0, fitSamples };

    while (depth > 0)
    {
        const auto [first, last] = stack[--depth];

        if (last - first < 2)
            continue;

        const auto xs0 = xs[static_cast<size_t>(first)];
        const auto ys0 = ys[static_cast<size_t>(first)];
        const auto spanX = xs[static_cast<size_t>(last)] - xs0;
        const auto spanY = ys[static_cast<size_t>(last)] - ys0;

        int candidate = -1;
        float largest = 0.0f;

        for (int sample = first + 1; sample < last; ++sample)
        {
            const auto idx = static_cast<size_t>(sample);
            const auto distance = std::abs(ys[idx] - (((xs[idx] - xs0) / spanX) * spanY + ys0));

            if (distance > largest)
            {
                largest = distance;
                candidate = sample;
            }
        }

        if (candidate >= 0 && largest > tolerance)
        {
            kept[static_cast<size_t>(candidate)] = true;
            stack[depth++] = { first, candidate };
            stack[depth++] = { candidate, last };
        }
    }

    ShapeData shape;

    for (int i = 0; i <= fitSamples && shape.numPoints < fitMaxPoints; ++i)
        if (kept[static_cast<size_t>(i)])
            shape.points[static_cast<size_t>(shape.numPoints++)] = { xs[static_cast<size_t>(i)],
                                                                     ys[static_cast<size_t>(i)], 0.0f };

    return shape;
}
} // namespace

int smoothRadius(float smooth) noexcept
{
    const auto amount = smooth > 0.0f ? (smooth < 1.0f ? smooth : 1.0f) : 0.0f; // NaN reads as 0
    // Up to 8 % of the cycle on either side, growing slowly at first so that
    // the low end of the knob stays fine-grained.
    const auto radius = std::pow(amount, 1.5f) * 0.08f * 8192.0f;
    return static_cast<int>(std::round(radius));
}

void smoothCurveTable(const CurveTable& source, CurveTable& destination, CurveTable& scratch, int radius) noexcept
{
    jassert(&scratch != &source && &scratch != &destination);

    if (radius <= 0)
    {
        if (&destination != &source)
            destination = source;

        return;
    }

    const auto usedRadius = radius < maxRadius ? radius : maxRadius;
    const auto weight = 1.0f / static_cast<float>(2 * usedRadius + 1);

    // Three box passes come close to a Gaussian, with no overshoot.
    movingAveragePass(source.data(), scratch.data(), usedRadius, weight);
    movingAveragePass(scratch.data(), destination.data(), usedRadius, weight);
    movingAveragePass(destination.data(), scratch.data(), usedRadius, weight);

    std::copy(scratch.begin(), scratch.begin() + period, destination.begin());
    destination[period] = destination[0];
}

ShapeData fitPointsToTable(const CurveTable& table, int length, float tolerance) noexcept
{
    auto eps = tolerance;

    for (;;)
    {
        auto shape = fitOnce(table, length, eps);

        // Still at the point limit: try a coarser fit. A tolerance of 0 or
        // less can never grow, so it keeps its first 64 points.
        if (shape.numPoints == fitMaxPoints && eps < 0.1f && eps > 0.0f)
        {
            eps *= 2.0f;
            continue;
        }

        sanitiseShape(shape);
        return shape;
    }
}

ShapeData factoryCurveAsShape(int index) noexcept
{
    return fitPointsToTable(factoryTable(index), curveTableLast, factoryFitTolerance);
}

} // namespace Uvo
