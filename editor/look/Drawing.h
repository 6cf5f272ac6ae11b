#pragma once

#include "editor/look/UiCaches.h"

#include <juce_graphics/juce_graphics.h>

// Upper-cases a text for display. é è ê à â ç ù û î ô always come out as their capitals,
// whatever the platform's own upper-casing does with them.
juce::String toUpperFrench(const juce::String& text);

// The painters below draw with a path or gradient fill that their caller owns and passes in,
// so that a steady painter allocates nothing. The forms without it build theirs afresh: for
// a drawing made once.

// A translucent card with a sheen on its top 40 units and a thin outline.
void drawGlassCard(juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, ReusableGradient& sheen);
void drawGlassCard(juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);

// The animated backdrop: dark gradient, a drifting glow and four slow waves.
// The area's top-left corner is the origin of g (pass local bounds).
void drawLiquidBackground(juce::Graphics& g, juce::Rectangle<float> area, DrawingScratch& scratch);
void drawLiquidBackground(juce::Graphics& g, juce::Rectangle<float> area);

// One rising speck of drawParticles at the animation time t, in an area w x h.
struct BackdropParticle
{
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
    float progress = 0.0f; // 0 at the bottom edge, 1 at the top of the run
    juce::uint8 alpha = 0; // never above 26
};

constexpr int numBackdropParticles = 40;
BackdropParticle backdropParticleAt(int index, float t, float w, float h);

// Forty white specks rising through the area (origin as for drawLiquidBackground).
void drawParticles(juce::Graphics& g, juce::Rectangle<float> area);

// Fills `area` up to `level` (0..1 of its height) with two moving wave surfaces.
// time is the animation clock in seconds, phase shifts both waves (radians), waveHeight is
// the wave amplitude. The shape reaches 2 units past the left, right and bottom edges.
void fillLiquid(juce::Graphics& g, juce::Rectangle<float> area, float level, float time, float phase,
                juce::Colour surfaceColour, juce::Colour bottomColour, float waveHeight, DrawingScratch& scratch);
void fillLiquid(juce::Graphics& g, juce::Rectangle<float> area, float level, float time, float phase,
                juce::Colour surfaceColour, juce::Colour bottomColour, float waveHeight);

// What fillLiquid lays below its waves, where both of its layers cover every pixel, for a
// painter that blends that still part itself: the colours of a row are the same across it.
struct LiquidBody
{
    bool visible = false;                              // false: fillLiquid draws nothing
    float surface = 0.0f;                              // the gradients run from here...
    float bottom = 0.0f;                               // ...to here
    float wavesTop = 0.0f, wavesBottom = 0.0f;         // the waves and their antialiasing stay in between
    juce::PixelARGB surfacePixels[2], bottomPixels[2]; // premultiplied, per layer (the second over the first)

    // The colour of a layer at a height (in the units of the area), as its gradient gives it.
    juce::PixelARGB pixelAt(int layer, float y) const noexcept;
};
LiquidBody liquidBody(juce::Rectangle<float> area, float level, juce::Colour surfaceColour, juce::Colour bottomColour,
                      float waveHeight);
