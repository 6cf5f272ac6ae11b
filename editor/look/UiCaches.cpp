/*
 * Keeps the shared UI state of the process: an open-editor count, a count of gradients built, and
 * a frozen-clock setting. Fonts live in one function-local vector searched linearly with
 * tolerances. Each UiCacheGuard raises the count, and its destructor lowers it, emptying the cache
 * when none remain.
 */
#include "UiCaches.h"

#include <cmath>

namespace
{
int openEditorCount = 0;
int gradientsBuilt = 0;
bool clockOverridden = false;
double clockOverrideSeconds = 0.0;
} // namespace

std::vector<FontCacheEntry>& fontCache()
{
    static std::vector<FontCacheEntry> cache;
    return cache;
}

juce::Font cachedFont(float height, juce::uint8 styleFlags, float extraKerning)
{
    auto& cache = fontCache();

    for (const auto& entry : cache)
        if (entry.styleFlags == styleFlags && std::abs(entry.height - height) < 0.01f
            && std::abs(entry.extraKerning - extraKerning) < 0.001f)
            return entry.font;

    // Storage is reserved once, and again after a release empties it, so the first 64 fonts cause
    // no reallocation.
    if (cache.capacity() == 0)
        cache.reserve(64);

    juce::Font font(height, (int) styleFlags);
    font.setExtraKerningFactor(extraKerning);
    cache.push_back({ height, extraKerning, styleFlags, font });
    return font;
}

void ReusableGradient::apply(juce::Graphics& g, juce::Colour colour1, juce::Point<float> point1, juce::Colour colour2,
                             juce::Point<float> point2, bool isRadial)
{
    // Built only when no fill exists yet or it holds no gradient; otherwise the existing two stops
    // are edited in place.
    if (fill == nullptr || fill->gradient == nullptr)
    {
        fill = std::make_unique<juce::FillType>(juce::ColourGradient(colour1, point1, colour2, point2, isRadial));
        ++gradientsBuilt;
    }

    auto& gradient = *fill->gradient;
    gradient.point1 = point1;
    gradient.point2 = point2;
    gradient.isRadial = isRadial;
    gradient.setColour(0, colour1);
    gradient.setColour(1, colour2);

    g.setFillType(*fill);
}

int ReusableGradient::builtInProcess() noexcept { return gradientsBuilt; }

int openEditorWindows() noexcept { return openEditorCount; }

void releaseUiCaches()
{
    --openEditorCount;

    if (openEditorCount > 0)
        return;

    // Resets a count driven below zero by a close without an open, so the next guard starts at 1.
    openEditorCount = 0;

    // Swapping with an empty vector frees the storage itself; clear() would keep the capacity.
    std::vector<FontCacheEntry>().swap(fontCache());
}

UiCacheGuard::UiCacheGuard() { ++openEditorCount; }

UiCacheGuard::~UiCacheGuard() { releaseUiCaches(); }

float animationClock()
{
    const auto seconds = clockOverridden ? clockOverrideSeconds : juce::Time::getMillisecondCounterHiRes() * 0.001;
    // The wrap keeps the value small enough for float to keep fractions of a second; near 100000
    // its step is about 0.008 s.
    return (float) std::fmod(seconds, 100000.0);
}

void setAnimationClockOverride(double seconds)
{
    clockOverridden = true;
    clockOverrideSeconds = seconds;
}

void clearAnimationClockOverride() { clockOverridden = false; }
