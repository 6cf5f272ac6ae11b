#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <memory>
#include <vector>

// Process-wide drawing caches shared by every editor window. Message thread only.
// Painters take fonts, paths and gradient fills from here so that a steady interface
// builds no new font, path or gradient object per paint.

struct FontCacheEntry
{
    float height = 0.0f;
    float extraKerning = 0.0f;
    juce::uint8 styleFlags = 0;
    juce::Font font;
};

// Cached fonts in insertion order. Emptied only as a whole, by releaseUiCaches.
std::vector<FontCacheEntry>& fontCache();

// A copy of the cached font matching height (within 0.01), style flags and extra kerning
// (within 0.001); built and cached on a miss.
juce::Font cachedFont(float height, juce::uint8 styleFlags, float extraKerning);

// Eight reusable paths. Fixed owners per index:
// 0 fillLiquid; 1 drawLiquidBackground; 2 LiquidLook combo box / rotary slider and the curve view
// overlay; 3, 4 LiquidLook rotary slider; 5 live wave, PillButton, curve view; 6 PillButton and
// the curve strip; 7 free. Clear the path before refilling it.
constexpr int numScratchPaths = 8;
std::array<juce::Path, numScratchPaths>& scratchPaths();

// Eight gradient fill slots, each empty until first used. Fixed owners per slot:
// 0 drawLiquidBackground and fillLiquid; 1 drawGlassCard; 2 LiquidLook rotary slider;
// 3 PillButton and PillGroup; 4 free; 5, 6, 7 the curve view.
constexpr int numGradientSlots = 8;
std::array<std::unique_ptr<juce::FillType>, numGradientSlots>& gradientSlots();

// Edits the two-stop gradient of `slot` in place and makes it the current fill of g.
// A slot outside 0..7 is clamped into range.
void setCachedGradient(juce::Graphics& g, int slot, juce::Colour colour1, juce::Point<float> point1,
                       juce::Colour colour2, juce::Point<float> point2, bool isRadial);

// Number of editor windows open in the process.
extern int openEditorCount;

// Closes one editor: when it was the last one, every cache is emptied and its storage freed.
void releaseUiCaches();

// Held by each editor window for its whole life, declared before its main panel.
class UiCacheGuard
{
public:
    UiCacheGuard();
    ~UiCacheGuard();

    UiCacheGuard(const UiCacheGuard&) = delete;
    UiCacheGuard& operator=(const UiCacheGuard&) = delete;
};

// The animation clock in seconds: the high-resolution millisecond counter x 0.001,
// modulo 100000. Every animated painter reads its time here.
float animationClock();

// Freezes the animation clock at a chosen time (seconds), so a frame can be rendered at
// a known moment; clearAnimationClockOverride returns to the running clock.
void setAnimationClockOverride(double seconds);
void clearAnimationClockOverride();

// Holds the animation clock at a chosen time for as long as it lives, so that a frozen clock
// never outlasts the frame it was set for.
class ScopedAnimationClockOverride
{
public:
    explicit ScopedAnimationClockOverride(double seconds) { setAnimationClockOverride(seconds); }
    ~ScopedAnimationClockOverride() { clearAnimationClockOverride(); }

    ScopedAnimationClockOverride(const ScopedAnimationClockOverride&) = delete;
    ScopedAnimationClockOverride& operator=(const ScopedAnimationClockOverride&) = delete;
};
