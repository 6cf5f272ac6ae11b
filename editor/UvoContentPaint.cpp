// The main panel's own drawing: a cached composite of the animated backdrop and the static
// texts, rebuilt only when flagged or when the device scale changes, then the live wave.

#include "UvoContent.h"

#include "editor/look/Drawing.h"
#include "editor/look/Palette.h"
#include "editor/look/PixelBlend.h"
#include "editor/look/Resample.h"
#include "editor/look/UiCaches.h"

#include <cmath>

namespace
{
juce::String utf8(const char* text) { return juce::String::fromUTF8(text); }

constexpr auto bold = (juce::uint8) juce::Font::bold;
constexpr auto plain = (juce::uint8) juce::Font::plain;

bool scaleDiffers(float a, float b) noexcept { return std::abs(a - b) > 0.01f; }

void drawLine(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour,
              float height, juce::uint8 style, float kerning, juce::Justification justification)
{
    g.setColour(colour);
    g.setFont(cachedFont(height, style, kerning));
    g.drawText(text, area, justification, true);
}

void drawSectionLabel(juce::Graphics& g, const juce::String& text, float x, float y, float width)
{
    drawLine(g, text, { x, y, width, 12.0f }, Palette::dim, 8.0f, bold, 0.14f, juce::Justification::centredLeft);
}
} // namespace

const std::array<juce::Rectangle<float>, 5> UvoContent::staticLayerAreas { {
    { 638.0f, 40.0f, 272.0f, 248.0f },
    { 10.0f, 296.0f, 900.0f, 96.0f },
    { 52.0f, 8.0f, 588.0f, 24.0f },
    { 812.0f, 9.0f, 74.0f, 20.0f },
    { 100.0f, 266.0f, 40.0f, 22.0f },
} };

void UvoContent::paintStaticLayer(juce::Graphics& g)
{
    const auto left = juce::Justification::centredLeft;

    drawGlassCard(g, { 638.0f, 40.0f, 272.0f, 248.0f }, 8.0f, cardSheen);
    drawGlassCard(g, { 10.0f, 296.0f, 900.0f, 96.0f }, 8.0f, cardSheen);

    drawLine(g, "uvo", { 52.0f, 8.0f, 50.0f, 24.0f }, Palette::white, 18.0f, bold, -0.02f, left);
    drawLine(g, "SIDECHAIN", { 88.0f, 8.0f, 80.0f, 14.0f }, Palette::accent, 7.5f, bold, 0.45f, left);
    // The maker line names the vendor that hosts show for the plug-in.
    drawLine(g, "BRESK DARARIV", { 88.0f, 20.0f, 90.0f, 12.0f }, Palette::dim, 6.5f, bold, 0.3f, left);

    const auto line = topLine();
    drawLine(g, line.text, { 180.0f, 10.0f, 460.0f, 20.0f }, line.colour, 8.0f, bold, 0.18f, left);

    drawLine(g, versionText, { 812.0f, 9.0f, 74.0f, 20.0f }, Palette::dim.withAlpha((juce::uint8) 178), 8.5f, plain,
             0.05f, juce::Justification::centredRight);

    drawLine(g, "GRILLE", { 100.0f, 266.0f, 40.0f, 22.0f }, Palette::dim, 7.8f, bold, 0.14f, left);
    drawSectionLabel(g, "COURBE", 20.0f, 300.0f, 80.0f);
    drawSectionLabel(g,
                     utf8("DUR\xc3\x89"
                          "E"),
                     432.0f, 300.0f, 80.0f);
    drawSectionLabel(g,
                     utf8("D\xc3\x89"
                          "CLENCHEMENT"),
                     432.0f, 342.0f, 120.0f);
    drawSectionLabel(g, "MULTIBANDE", 798.0f, 300.0f, 80.0f);

    const auto title = curveTitle();
    drawLine(g, title.title, { 20.0f, 344.0f, 250.0f, 16.0f }, title.colour, 10.5f, bold, 0.12f, left);

    g.setColour(Palette::dim);
    g.setFont(cachedFont(8.4f, plain, 0.0f));
    g.drawFittedText(title.description, juce::Rectangle<int>(20, 361, 256, 24), juce::Justification::topLeft, 2, 0.9f);

    g.setColour(Palette::white.withAlpha((juce::uint8) 13));
    g.fillRect(424.0f, 304.0f, 1.0f, 80.0f);
    g.fillRect(662.0f, 304.0f, 1.0f, 80.0f);
    g.fillRect(790.0f, 304.0f, 1.0f, 80.0f);
}

void UvoContent::compositeStaticLayer(juce::Image& destination, float scale) const
{
    // Most of the static layer is transparent: blend only where it draws, a little wider for
    // antialiased edges. The widened areas do not overlap, so no pixel is blended twice. Both
    // layers are the same size, so this is a plain per-pixel blend, as drawImageAt would do it.
    for (const auto& area : staticLayerAreas)
        blendOntoRgb(staticLayer, destination, (area * scale).expanded(2.0f * scale).getSmallestIntegerContainer());
}

void UvoContent::paint(juce::Graphics& g)
{
    const float s = juce::jmax(1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto design = juce::Rectangle<float>(0.0f, 0.0f, (float) designWidth, (float) designHeight);

    if (animatedLayerDirty || !animatedLayer.isValid() || scaleDiffers(s, animatedLayerScale))
    {
        const int w = juce::roundToInt((float) designWidth * s);
        const int h = juce::roundToInt((float) designHeight * s);

        if (!animatedLayer.isValid() || animatedLayer.getWidth() != w || animatedLayer.getHeight() != h)
            animatedLayer = juce::Image(juce::Image::RGB, w, h, false, juce::NativeImageType());

        // The static layer is blended onto the animated one pixel for pixel: it is remade
        // whenever its size is not the animated layer's, even for a scale within tolerance.
        const bool staticLayerFits =
            staticLayer.isValid() && staticLayer.getWidth() == w && staticLayer.getHeight() == h;
        if (staticLayerDirty || !staticLayerFits || scaleDiffers(s, staticLayerScale))
        {
            if (staticLayerFits)
                staticLayer.clear(staticLayer.getBounds());
            else
                staticLayer = juce::Image(juce::Image::ARGB, w, h, true, juce::NativeImageType());

            juce::Graphics sg(staticLayer);
            sg.addTransform(juce::AffineTransform::scale(s));
            paintStaticLayer(sg);
            staticLayerScale = s;
            ++staticLayerVersion;
            staticLayerDirty = false;
        }

        // The backdrop is soft: a quarter of the resolution is enough.
        const float q = 0.25f * s;
        const int qw = juce::roundToInt((float) designWidth * q);
        const int qh = juce::roundToInt((float) designHeight * q);
        if (!backgroundImage.isValid() || backgroundImage.getWidth() != qw || backgroundImage.getHeight() != qh)
            backgroundImage = juce::Image(juce::Image::RGB, qw, qh, false, juce::NativeImageType());
        {
            juce::Graphics bg(backgroundImage);
            bg.addTransform(juce::AffineTransform::scale(q));
            drawLiquidBackground(bg, design, backdropScratch);
        }

        // The quarter-resolution backdrop is enlarged with bilinear filtering: at scale 1 straight
        // onto the layer; above it first to the design size, then from there to the device.
        if (s > 1.01f)
        {
            if (!designImage.isValid() || designImage.getWidth() != designWidth
                || designImage.getHeight() != designHeight)
                designImage = juce::Image(juce::Image::RGB, designWidth, designHeight, false, juce::NativeImageType());
            enlargeBilinear(backgroundImage, designImage, enlargeRows);
            enlargeBilinear(designImage, animatedLayer, enlargeRows);
        }
        else
        {
            enlargeBilinear(backgroundImage, animatedLayer, enlargeRows);
        }

        {
            juce::Graphics ag(animatedLayer);
            ag.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
            ag.addTransform(juce::AffineTransform::scale(s));
            drawParticles(ag, design);
        }

        compositeStaticLayer(animatedLayer, s);

        animatedLayerScale = s;
        ++animatedLayerVersion;
        animatedLayerDirty = false;
    }

    g.drawImageTransformed(animatedLayer, juce::AffineTransform::scale(1.0f / animatedLayerScale));

    // The live wave beside the product name moves on every paint.
    const float t = animationClock();
    auto& wave = liveWave;
    wave.clear();
    for (int i = 0; i <= 24; ++i)
    {
        const float x = 20.0f + (float) i;
        const float y = 20.0f + 3.5f * std::sin(0.42f * (float) i + 2.0f * t);
        if (i == 0)
            wave.startNewSubPath(x, y);
        else
            wave.lineTo(x, y);
    }
    g.setColour(Palette::accent);
    g.strokePath(wave, juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
