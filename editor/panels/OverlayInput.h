#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Small pieces shared by the two overlay panels.
namespace overlay
{
// An outline drawn on whole pixels: the rectangle inset by half a pixel, never negative.
inline juce::Rectangle<float> halfInset(juce::Rectangle<int> area)
{
    return { (float) area.getX() + 0.5f, (float) area.getY() + 0.5f, juce::jmax((float) area.getWidth() - 1.0f, 0.0f),
             juce::jmax((float) area.getHeight() - 1.0f, 0.0f) };
}

// Return and Escape count only without a modifier; with one they belong to the host.
inline bool isPlainKey(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown() && !mods.isCommandDown();
}
} // namespace overlay
