#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <memory>
#include <vector>

// The font cache that every editor window shares, released with the last window, and the
// reusable drawing objects that each painter owns. Message thread only. Painters take fonts
// from the cache and keep their own paths and gradient fills, so that a steady interface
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

// A two-stop gradient fill that one painter owns and edits in place: built on first use, then
// only its points, radial flag and colours change, so painting with it allocates nothing.
class ReusableGradient
{
public:
    // Makes the gradient the current fill of g. The context copies the fill, so a later
    // change does not alter what was drawn.
    void apply(juce::Graphics& g, juce::Colour colour1, juce::Point<float> point1, juce::Colour colour2,
               juce::Point<float> point2, bool isRadial);

    const juce::FillType* get() const noexcept { return fill.get(); }

    // Gradient fills built so far in the process, by every painter: a steady paint adds none.
    static int builtInProcess() noexcept;

private:
    std::unique_ptr<juce::FillType> fill;
};

// A path and a gradient fill that one painter clears and refills on every paint.
struct DrawingScratch
{
    juce::Path path;
    ReusableGradient gradient;
};

// Number of editor windows open in the process, counted by their UiCacheGuards.
int openEditorWindows() noexcept;

// Closes one editor: when it was the last one, the font cache is emptied and its storage freed.
// A close without an open leaves nothing for a later editor to pay.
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
