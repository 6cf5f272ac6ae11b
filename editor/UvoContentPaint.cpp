// The main panel's own drawing: a cached composite of the animated backdrop and the static
// texts, rebuilt only when flagged or when the device scale changes, then the live wave.

#include "UvoContent.h"

#include "editor/look/Drawing.h"
#include "editor/look/Palette.h"
#include "editor/look/PixelBlend.h"
#include "editor/look/UiCaches.h"

#include <cmath>
#include <cstring>
#include <type_traits>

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

// Bilinear enlargement of one image into another of the same pixel format, as JUCE's
// medium resampling quality draws it (pixel centres aligned, edges clamped), done separably:
// each source row is widened once, then every destination row blends two widened rows.
void enlargeBilinear(const juce::Image& source, juce::Image& destination, std::vector<juce::uint16>& rows)
{
    const juce::Image::BitmapData src(source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dst(destination, juce::Image::BitmapData::writeOnly);
    const int sw = src.width, sh = src.height, dw = dst.width, dh = dst.height;
    const int channels = src.pixelStride;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || channels != dst.pixelStride)
        return;

    // Scratch: two widened rows (8-bit values), then for every column the byte offsets of its
    // two source pixels and the weight of the right one.
    const size_t rowLength = (size_t) dw * (size_t) channels;
    const size_t scratchSize = 2 * rowLength + 3 * (size_t) dw;
    if (rows.size() != scratchSize)
        rows.assign(scratchSize, 0);
    juce::uint16* widened[2] = { rows.data(), rows.data() + rowLength };
    juce::uint16* leftOffsets = rows.data() + 2 * rowLength;
    juce::uint16* rightOffsets = leftOffsets + dw;
    juce::uint16* weights = rightOffsets + dw;
    int widenedRow[2] = { -1, -1 };

    // Source position of a destination pixel centre, in 1/256 of a pixel, clamped to the image.
    const auto sourcePosition = [](int i, int sourceSize, int destinationSize)
    {
        const auto p = ((2 * (juce::int64) i + 1) * sourceSize * 256) / (2 * (juce::int64) destinationSize) - 128;
        return (int) juce::jlimit((juce::int64) 0, (juce::int64)(sourceSize - 1) * 256, p);
    };

    for (int x = 0; x < dw; ++x)
    {
        const int p = sourcePosition(x, sw, dw);
        leftOffsets[x] = (juce::uint16)((p >> 8) * channels);
        rightOffsets[x] = (juce::uint16)(juce::jmin((p >> 8) + 1, sw - 1) * channels);
        weights[x] = (juce::uint16)(p & 255);
    }

    // The byte offset of the last source pixel whose four bytes can be read at once without
    // leaving the row (-1: none).
    const int rowBytes = sw * channels;
    const int lastWholeRead = rowBytes >= 4 ? (rowBytes - 4) / channels * channels : -1;

    const auto widen = [&](int sourceRow, juce::uint16* out)
    {
        const auto* line = src.getLinePointer(sourceRow);
        const auto blend = [&](auto channelCount)
        {
            constexpr int n = decltype(channelCount)::value;
            int x = 0;
#if UVO_BLEND_SSE2
            // Two destination pixels at a time, each channel in a 16-bit lane: a * (256 - w) +
            // b * w + 128 stays below 65536, so the sum and the shift are exact. Source pixels
            // are read as four bytes (with three channels the fourth is a neighbour's, computed
            // and dropped); pixels whose read would leave the source row go to the plain loop.
            if constexpr (n == 3 || n == 4)
            {
                const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(128);
                const auto load = [line](int offset)
                {
                    juce::uint32 v;
                    std::memcpy(&v, line + offset, 4);
                    return _mm_cvtsi32_si128((int) v);
                };
                // Two pixels' samples at `offsets`, one channel per 16-bit lane.
                const auto pairAt = [&](const juce::uint16* offsets, int at)
                { return _mm_unpacklo_epi8(_mm_unpacklo_epi32(load(offsets[at]), load(offsets[at + 1])), zero); };
                for (; x + 1 < dw; x += 2)
                {
                    if (leftOffsets[x + 1] > lastWholeRead || rightOffsets[x + 1] > lastWholeRead)
                        break;
                    const __m128i a = pairAt(leftOffsets, x), b = pairAt(rightOffsets, x);
                    const __m128i w =
                        _mm_unpacklo_epi64(_mm_set1_epi16((short) weights[x]), _mm_set1_epi16((short) weights[x + 1]));
                    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(256), w);
                    const __m128i sum =
                        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, keep), _mm_mullo_epi16(b, w)), round);
                    alignas(16) juce::uint16 lanes[8];
                    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_srli_epi16(sum, 8));
                    std::memcpy(out, lanes, n * sizeof(juce::uint16));
                    std::memcpy(out + n, lanes + 4, n * sizeof(juce::uint16));
                    out += 2 * n;
                }
            }
#endif
            for (; x < dw; ++x, out += n)
            {
                const auto* a = line + leftOffsets[x];
                const auto* b = line + rightOffsets[x];
                const int w = weights[x];
                for (int c = 0; c < n; ++c)
                    out[c] = (juce::uint16)((a[c] * (256 - w) + b[c] * w + 128) >> 8);
            }
        };
        if (channels == 3)
            blend(std::integral_constant<int, 3> {});
        else if (channels == 4)
            blend(std::integral_constant<int, 4> {});
        else if (channels == 1)
            blend(std::integral_constant<int, 1> {});
    };

    for (int y = 0; y < dh; ++y)
    {
        const int p = sourcePosition(y, sh, dh);
        const int y0 = p >> 8, w = p & 255;
        const int y1 = juce::jmin(y0 + 1, sh - 1);

        // Keep the widened rows y0 and y1, reusing whichever is already there.
        for (const int wanted : { y0, y1 })
            if (widenedRow[0] != wanted && widenedRow[1] != wanted)
            {
                const int slot = (widenedRow[0] == y0 || widenedRow[0] == y1) ? 1 : 0;
                widen(wanted, widened[slot]);
                widenedRow[slot] = wanted;
            }
        const auto* top = widened[widenedRow[0] == y0 ? 0 : 1];
        const auto* bottom = widened[widenedRow[0] == y1 ? 0 : 1];

        auto* out = dst.getLinePointer(y);
        // 8-bit values and weights: every sum fits 16 bits, which lets the compiler blend many
        // channels at once.
        const auto wTop = (juce::uint16)(256 - w), wBottom = (juce::uint16) w;
        for (size_t i = 0; i < rowLength; ++i)
            out[i] = (juce::uint8)((juce::uint16)(top[i] * wTop + bottom[i] * wBottom + 128) >> 8);
    }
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

    drawGlassCard(g, { 638.0f, 40.0f, 272.0f, 248.0f }, 8.0f);
    drawGlassCard(g, { 10.0f, 296.0f, 900.0f, 96.0f }, 8.0f);

    drawLine(g, "uvo", { 52.0f, 8.0f, 50.0f, 24.0f }, Palette::white, 18.0f, bold, -0.02f, left);
    drawLine(g, "SIDECHAIN", { 88.0f, 8.0f, 80.0f, 14.0f }, Palette::accent, 7.5f, bold, 0.45f, left);
    // The maker line names the vendor that hosts show for the plug-in.
    drawLine(g, "BRESK DARARIV", { 88.0f, 20.0f, 90.0f, 12.0f }, Palette::dim, 6.5f, bold, 0.3f, left);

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
