/*
 * Paints the shared pieces of the look: glass cards, the animated backdrop with its drifting glow,
 * waves and rising specks, and the two-layer liquid fill used inside knobs and plots. The backdrop
 * and the particles read animationClock() themselves, while fillLiquid takes its time and phase
 * from the caller. Each painter that fills a path or gradient has a form taking caller-owned
 * scratch, which it clears or re-applies on every call, and a form that builds fresh scratch and
 * forwards to it. liquidBody repeats fillLiquid's arithmetic without drawing, and
 * liquidAlphaFactors keeps their colours in step.
 */
#include "Drawing.h"

#include "Palette.h"
#include "UiCaches.h"

#include <cmath>

namespace
{
const juce::Colour backgroundTop { 0xff08202bu };
const juce::Colour backgroundBottom { 0xff02080cu };

// Skips fills that cannot reach a pixel: an empty path, or a context whose clip is already empty.
bool canFill(const juce::Graphics& g, const juce::Path& path)
{
    return !path.isEmpty() && !g.getClipBounds().isEmpty();
}

// Gives a repeatable value in [0, 1) for n, the fractional part of a scaled sine, so the same
// particle index always gets the same traits.
float hash(float n)
{
    const auto v = std::sin(12.9898f * n) * 43758.547f;
    return v - std::floor(v);
}

// Maps 0..1 to a byte and clamps it. The negated test also sends NaN to 0; for example, 0.1 gives
// 25.5, which rounds to 26.
juce::uint8 alphaByte(float alpha)
{
    if (!(alpha > 0.0f))
        return 0;
    if (alpha >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt(alpha * 255.0f);
}

// Rounds to the nearest byte and clamps, so a factor above 1 saturates at 255 instead of wrapping.
juce::Colour scaleAlpha(juce::Colour c, float factor)
{
    const auto a = (int) std::lround((double) c.getAlpha() * factor);
    return c.withAlpha((juce::uint8) juce::jlimit(0, 255, a));
}
} // namespace

// Upper-cases with the library first, then swaps each listed small letter that is still there for
// its capital. A letter the library already converted is simply not found.
juce::String toUpperFrench(const juce::String& text)
{
    static const char* const pairs[][2] = {
        { "\xc3\xa9", "\xc3\x89" }, // é É
        { "\xc3\xa8", "\xc3\x88" }, // è È
        { "\xc3\xaa", "\xc3\x8a" }, // ê Ê
        { "\xc3\xa0", "\xc3\x80" }, // à À
        { "\xc3\xa2", "\xc3\x82" }, // â Â
        { "\xc3\xa7", "\xc3\x87" }, // ç Ç
        { "\xc3\xb9", "\xc3\x99" }, // ù Ù
        { "\xc3\xbb", "\xc3\x9b" }, // û Û
        { "\xc3\xae", "\xc3\x8e" }, // î Î
        { "\xc3\xb4", "\xc3\x94" }, // ô Ô
    };

    auto result = text.toUpperCase();

    for (const auto& pair : pairs)
        result = result.replace(juce::String::fromUTF8(pair[0]), juce::String::fromUTF8(pair[1]));

    return result;
}

void drawGlassCard(juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    ReusableGradient sheen;
    drawGlassCard(g, area, cornerSize, sheen);
}

// Works in three passes: a faint fill over the card, the same shape again clipped to its top 40
// units with a gradient fading to transparent, then a 1-unit outline inset by half a unit so the
// stroke stays inside the area.
void drawGlassCard(juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, ReusableGradient& sheen)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setColour(Palette::white.withAlpha((juce::uint8) 9));
    g.fillRoundedRectangle(area, cornerSize);

    {
        // Restoring the state afterwards drops the clip and the gradient, so the outline below is
        // drawn unclipped and in a plain colour.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(juce::roundToInt(x), juce::roundToInt(y), juce::roundToInt(w), 40);
        sheen.apply(g, Palette::white.withAlpha((juce::uint8) 10), { 0.0f, y }, juce::Colours::transparentWhite,
                    { 0.0f, y + 40.0f }, false);
        g.fillRoundedRectangle(area, cornerSize);
    }

    g.setColour(Palette::white.withAlpha((juce::uint8) 20));
    g.drawRoundedRectangle(x + 0.5f, y + 0.5f, juce::jmax(0.0f, w - 1.0f), juce::jmax(0.0f, h - 1.0f), cornerSize,
                           1.0f);
}

void drawLiquidBackground(juce::Graphics& g, juce::Rectangle<float> area)
{
    DrawingScratch scratch;
    drawLiquidBackground(g, area, scratch);
}

void drawLiquidBackground(juce::Graphics& g, juce::Rectangle<float> area, DrawingScratch& scratch)
{
    const auto t = animationClock();
    const auto w = area.getWidth(), h = area.getHeight();

    // Returns on non-finite sizes, a negative width or a width above 1e5, which bounds the wave
    // loop's point count.
    if (!std::isfinite(w) || !std::isfinite(h) || w < 0.0f || w > 1.0e5f)
        return;

    scratch.gradient.apply(g, backgroundTop, { 0.0f, 0.0f }, backgroundBottom, { 0.0f, h }, false);
    g.fillAll();

    // The glow's centre swings between 0.15 w and 0.85 w, one period every 2π / 0.07 ≈ 90 units of
    // t.
    const auto cx = w * (0.5f + 0.35f * std::sin(0.07f * t));
    scratch.gradient.apply(g, Palette::accent.withAlpha((juce::uint8) 26), { cx, -40.0f },
                           Palette::accent.withAlpha((juce::uint8) 0), { cx + 320.0f, 140.0f }, true);
    g.fillRect(juce::Rectangle<float>(0.0f, 0.0f, w, h));

    // a point every 8 units, from x = 0 while x <= w + 8
    const auto numPoints = (int) std::floor((w + 8.0f) / 8.0f) + 1;
    // For example, w = 100 gives floor(108 / 8) + 1 = 14 points, x = 0 to 104, so the wave runs
    // past the right edge.
    auto& path = scratch.path;

    // Four slow waves, each lower, taller, tighter and faster than the one
    // before; a second, shorter ripple on each keeps them from looking regular.
    for (int wave = 0; wave < 4; ++wave)
    {
        const auto order = (float) wave;
        // Wave 0 sits at 0.38 h with amplitude 10, and wave 3 at 0.83 h with amplitude 28; each
        // later wave is painted over the earlier ones.
        const auto base = (0.38f + 0.15f * order) * h;
        const auto amp = 10.0f + 6.0f * order;
        const auto spatialFrequency = 0.0065f + 0.0022f * order;
        const auto drift = (0.18f + 0.07f * order) * t;

        path.clear();
        // The shape starts at the bottom left, follows the wave and closes along the bottom past
        // the right edge, so it fills everything below the wave.
        path.startNewSubPath(0.0f, h);

        for (int step = 0; step < numPoints; ++step)
        {
            const auto x = 8.0f * (float) step;
            const auto y = base + amp * std::sin(drift + spatialFrequency * x + 1.9f * order)
                           + 0.4f * amp * std::sin(2.7f * spatialFrequency * x - 1.6f * drift + order);
            path.lineTo(x, y);
        }

        path.lineTo(w + 8.0f, h);
        path.closeSubPath();

        // The gradient is re-applied for each wave because it runs from that wave's crest (base -
        // amp) down to the bottom.
        scratch.gradient.apply(g, Palette::accent.withAlpha((juce::uint8) 11), { 0.0f, base - amp },
                               Palette::deep.withAlpha((juce::uint8) 0), { 0.0f, h }, false);

        if (canFill(g, path))
            g.fillPath(path);
    }
}

// The index is the only seed. The speed, 0.012..0.032 of the run per unit of t, and the start
// offset both come from hash, so the same index and t always give the same speck with no kept
// state.
BackdropParticle backdropParticleAt(int index, float t, float w, float h)
{
    const auto n = (float) index;
    BackdropParticle particle;
    particle.progress = std::fmod((0.012f + 0.02f * hash(n + 2.0f)) * t + hash(n + 9.0f), 1.0f);
    // fmod keeps the sign of a negative product, so the run is wrapped back into 0..1.
    if (particle.progress < 0.0f) // a clock set before its origin
        particle.progress += 1.0f;
    // x wobbles up to 10 units around a fixed column. y runs from h at progress 0 to -20 at
    // progress 1, so the speck clears the top edge before it wraps.
    particle.x = hash(n) * w + 10.0f * std::sin(n + 0.4f * t);
    particle.y = h - (h + 20.0f) * particle.progress;
    particle.radius = 0.6f + 1.2f * hash(n + 4.0f);
    // sin(π · progress) fades the speck in and out: 0 at both ends of its run, and 26 at mid-run.
    particle.alpha = alphaByte(0.1f * std::sin(juce::MathConstants<float>::pi * particle.progress));
    return particle;
}

// All specks share one clock read; their positions are relative to the graphics origin, not the
// area's corner.
void drawParticles(juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto t = animationClock();

    for (int i = 0; i < numBackdropParticles; ++i)
    {
        const auto p = backdropParticleAt(i, t, area.getWidth(), area.getHeight());
        g.setColour(Palette::white.withAlpha(p.alpha));
        g.fillEllipse(p.x - p.radius, p.y - p.radius, 2.0f * p.radius, 2.0f * p.radius);
    }
}

namespace
{
// Per layer of liquid: the first-drawn layer at full alpha, the one drawn over it at 45%.
constexpr float liquidAlphaFactors[2] = { 1.0f, 0.45f };
}

// Uses the same surface formula and the same level and size tests on which fillLiquid returns. The
// wave band reaches |waveHeight| + 1 either side of the surface, the extra unit for antialiasing.
// For example, an area spanning y 0..100 with level 0.25 and waveHeight 2 gives a surface at 75
// and waves within 72..78.
LiquidBody liquidBody(juce::Rectangle<float> area, float level, juce::Colour surfaceColour, juce::Colour bottomColour,
                      float waveHeight)
{
    LiquidBody body;
    const auto x = area.getX(), w = area.getWidth(), h = area.getHeight();
    body.bottom = area.getBottom();
    body.surface = body.bottom - h * level;
    body.visible = level > 0.001f && std::isfinite(x) && std::isfinite(w) && std::isfinite(body.surface) && w >= 0.0f
                   && w <= 1.0e5f;
    const float reach = std::abs(waveHeight) + 1.0f;
    body.wavesTop = body.surface - reach;
    body.wavesBottom = body.surface + reach;
    for (int k = 0; k < 2; ++k)
    {
        body.surfacePixels[k] = scaleAlpha(surfaceColour, liquidAlphaFactors[k]).getPixelARGB();
        body.bottomPixels[k] = scaleAlpha(bottomColour, liquidAlphaFactors[k]).getPixelARGB();
    }
    return body;
}

// t is y's fraction of the way from surface to bottom, clamped to 0..1 (0 for an empty span).
// tween takes it in 1/256 steps, so halfway down gives an even mix.
juce::PixelARGB LiquidBody::pixelAt(int layer, float y) const noexcept
{
    const float span = bottom - surface;
    float t = span > 0.0f ? (y - surface) / span : 0.0f;
    t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    auto pixel = surfacePixels[layer];
    pixel.tween(bottomPixels[layer], (juce::uint32) juce::roundToInt(t * 256.0f));
    return pixel;
}

void fillLiquid(juce::Graphics& g, juce::Rectangle<float> area, float level, float time, float phase,
                juce::Colour surfaceColour, juce::Colour bottomColour, float waveHeight)
{
    DrawingScratch scratch;
    fillLiquid(g, area, level, time, phase, surfaceColour, bottomColour, waveHeight, scratch);
}

void fillLiquid(juce::Graphics& g, juce::Rectangle<float> area, float level, float time, float phase,
                juce::Colour surfaceColour, juce::Colour bottomColour, float waveHeight, DrawingScratch& scratch)
{
    if (!(level > 0.001f))
        return;

    const auto x = area.getX(), w = area.getWidth(), h = area.getHeight();
    const auto bottom = area.getBottom();
    const auto surface = bottom - h * level;

    if (!std::isfinite(x) || !std::isfinite(w) || !std::isfinite(surface) || w < 0.0f || w > 1.0e5f)
        return;

    // a point every 2 units, from x - 2 while X <= x + w + 2
    const auto numPoints = (int) std::floor((w + 4.0f) / 2.0f) + 1;
    // For example, w = 10 gives floor(14 / 2) + 1 = 8 points, X = x - 2 to x + 12 = x + w + 2.
    auto& path = scratch.path;

    for (int k = 0; k < 2; ++k)
    {
        // The two layers move in opposite directions at different speeds and wavelengths, 1.7
        // radians apart, so their crests drift against each other.
        const auto speed = k == 0 ? 3.1f : -2.3f;
        const auto frequency = k == 0 ? 0.21f : 0.29f;
        const auto alphaFactor = liquidAlphaFactors[k];
        const auto phi = time * speed + phase + 1.7f * (float) k;

        path.clear();
        path.startNewSubPath(x - 2.0f, bottom + 2.0f);

        for (int step = 0; step < numPoints; ++step)
        {
            const auto px = x - 2.0f + 2.0f * (float) step;
            // The phase is measured from the area's left edge, so moving the area carries the wave
            // pattern with it.
            path.lineTo(px, surface + waveHeight * std::sin((px - x) * frequency + phi));
        }

        path.lineTo(x + w + 2.0f, bottom + 2.0f);
        path.closeSubPath();

        scratch.gradient.apply(g, scaleAlpha(surfaceColour, alphaFactor), { 0.0f, surface },
                               scaleAlpha(bottomColour, alphaFactor), { 0.0f, bottom }, false);

        if (canFill(g, path))
            g.fillPath(path);
    }
}
