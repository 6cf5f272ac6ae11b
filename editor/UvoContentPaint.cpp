// The main panel's own drawing: a cached composite of the animated backdrop and the static
// texts, rebuilt only when flagged or when the device scale changes, then the live wave.

#include "UvoContent.h"

#include "editor/look/Drawing.h"
#include "editor/look/Palette.h"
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

void UvoContent::paintStaticLayer(juce::Graphics& g)
{
    const auto left = juce::Justification::centredLeft;

    drawGlassCard(g, { 638.0f, 40.0f, 272.0f, 248.0f }, 8.0f);
    drawGlassCard(g, { 10.0f, 296.0f, 900.0f, 96.0f }, 8.0f);

    drawLine(g, "uvo", { 52.0f, 8.0f, 50.0f, 24.0f }, Palette::white, 18.0f, bold, -0.02f, left);
    drawLine(g, "SIDECHAIN", { 88.0f, 8.0f, 80.0f, 14.0f }, Palette::accent, 7.5f, bold, 0.45f, left);
    drawLine(g, "BRESK ROVIVOR", { 88.0f, 20.0f, 90.0f, 12.0f }, Palette::dim, 6.5f, bold, 0.3f, left);

    const bool showingStatus = statusText.isNotEmpty();
    drawLine(g, showingStatus ? statusText : modeHint, { 180.0f, 10.0f, 460.0f, 20.0f },
             showingStatus ? (statusOk ? Palette::accent : Palette::warm) : Palette::dim, 8.0f, bold, 0.18f, left);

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

    drawLine(g, curveTitle, { 20.0f, 344.0f, 250.0f, 16.0f }, titleKey == 1000 ? Palette::warm : Palette::white, 10.5f,
             bold, 0.12f, left);

    g.setColour(Palette::dim);
    g.setFont(cachedFont(8.4f, plain, 0.0f));
    g.drawFittedText(curveSubtitle, juce::Rectangle<int>(20, 361, 256, 24), juce::Justification::topLeft, 2, 0.9f);

    g.setColour(Palette::white.withAlpha((juce::uint8) 13));
    g.fillRect(424.0f, 304.0f, 1.0f, 80.0f);
    g.fillRect(662.0f, 304.0f, 1.0f, 80.0f);
    g.fillRect(790.0f, 304.0f, 1.0f, 80.0f);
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

        if (staticLayerDirty || !staticLayer.isValid() || scaleDiffers(s, staticLayerScale))
        {
            if (staticLayer.isValid() && staticLayer.getWidth() == w && staticLayer.getHeight() == h)
                staticLayer.clear(staticLayer.getBounds());
            else
                staticLayer = juce::Image(juce::Image::ARGB, w, h, true, juce::NativeImageType());

            juce::Graphics sg(staticLayer);
            sg.addTransform(juce::AffineTransform::scale(s));
            paintStaticLayer(sg);
            staticLayerScale = s;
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
            drawLiquidBackground(bg, design);
        }

        juce::Graphics ag(animatedLayer);
        if (s > 1.01f)
        {
            // Two steps: a smooth enlargement to design size, then a cheap one to the device.
            if (!designImage.isValid() || designImage.getWidth() != designWidth
                || designImage.getHeight() != designHeight)
                designImage = juce::Image(juce::Image::RGB, designWidth, designHeight, false, juce::NativeImageType());
            {
                juce::Graphics dg(designImage);
                dg.setImageResamplingQuality(juce::Graphics::mediumResamplingQuality);
                dg.drawImageTransformed(
                    backgroundImage,
                    juce::AffineTransform::scale((float) designWidth / (float) qw, (float) designHeight / (float) qh));
            }
            ag.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
            ag.drawImageTransformed(designImage, juce::AffineTransform::scale((float) w / (float) designWidth,
                                                                              (float) h / (float) designHeight));
        }
        else
        {
            ag.setImageResamplingQuality(juce::Graphics::mediumResamplingQuality);
            ag.drawImageTransformed(backgroundImage,
                                    juce::AffineTransform::scale((float) w / (float) qw, (float) h / (float) qh));
        }
        ag.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);

        {
            juce::Graphics::ScopedSaveState state(ag);
            ag.addTransform(juce::AffineTransform::scale(s));
            drawParticles(ag, design);
        }

        ag.setOpacity(1.0f);
        ag.drawImageAt(staticLayer, 0, 0);

        animatedLayerScale = s;
        animatedLayerDirty = false;
    }

    g.drawImageTransformed(animatedLayer, juce::AffineTransform::scale(1.0f / animatedLayerScale));

    // The live wave beside the product name moves on every paint.
    const float t = animationClock();
    auto& wave = scratchPaths()[5];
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
