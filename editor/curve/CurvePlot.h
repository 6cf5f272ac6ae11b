#pragma once

#include "shapes/ShapeData.h"

#include <juce_graphics/juce_graphics.h>

// The curve view's plot rectangle in view coordinates and the mapping between curve positions
// (time 0..1, level 0..1 with 1 at the top) and the view. Shared by the display, the editing and
// the drawing of the curve view; depends only on the view's size.
struct CurvePlot
{
    static constexpr float left = 14.0f;
    static constexpr float top = 22.0f;

    float width = 0.0f;
    float height = 0.0f;

    // (14, 22, max(W - 28, 0), max(max(H - 32, 0) - 6, 0)) for a view of W x H.
    static CurvePlot forView(int viewWidth, int viewHeight) noexcept
    {
        return { (float) juce::jmax(viewWidth - 28, 0), (float) juce::jmax(juce::jmax(viewHeight - 32, 0) - 6, 0) };
    }

    juce::Rectangle<float> area() const noexcept { return { left, top, width, height }; }
    float bottom() const noexcept { return top + height; }

    juce::Point<float> toScreen(float x, float y) const noexcept
    {
        return { left + width * x, top + height - height * y };
    }

    // The inverse of toScreen, clamped to 0..1 on both axes (a plot of no width or height gives
    // 0 or 1, never NaN).
    juce::Point<float> fromScreen(juce::Point<float> position) const noexcept
    {
        return { clampUnit((position.x - left) / width), clampUnit((top + height - position.y) / height) };
    }

    // The curvature handle of segment j of a curve: at the segment's middle in time, at the level
    // bent there. False when the segment is narrower than 14 px on screen or almost flat, and so
    // has no handle.
    bool handlePosition(const Uvo::ShapeData& shape, int segment, juce::Point<float>& position) const noexcept
    {
        const int n = juce::jlimit(0, Uvo::maxShapePoints, shape.numPoints);
        if (segment < 0 || segment + 1 >= n)
            return false;

        const auto& a = shape.points[(size_t) segment];
        const auto& b = shape.points[(size_t) segment + 1];
        if (!((b.x - a.x) * width >= minHandleSegmentWidth) || !(std::abs(b.y - a.y) >= minHandleLevelChange))
            return false;

        const float e = Uvo::curvatureWarp(0.5f, a.curvature);
        position = { left + (a.x + b.x) * 0.5f * width, top + height - (a.y + (b.y - a.y) * e) * height };
        return true;
    }

    static constexpr float minHandleSegmentWidth = 14.0f;
    static constexpr float minHandleLevelChange = 0.004f;

    // NaN reads as 0, an infinity as 0 or 1.
    static float clampUnit(float v) noexcept { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
};
