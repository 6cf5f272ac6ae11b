#pragma once

// Blending of cached layers onto images, shared by the panel and the curve view: premultiplied
// ARGB over a row of RGB (3 bytes) or ARGB (4 bytes) pixels, from a layer or of one colour.
// Every function blends as JUCE's software renderer does (Pixel::blend): each channel becomes
// top + (bottom * (256 - alpha of top) >> 8), clamped at 255, so pictures blended here match
// those JUCE draws. The one exception is asked for by name: rounding to nearest instead of down.

#include <juce_graphics/juce_graphics.h>

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define UVO_BLEND_SSE2 1
#endif

namespace PixelBlend
{
// Both formats keep their colour bytes first and in the same order, so channel c of an RGB
// pixel is channel c of an ARGB one.
static_assert((int) juce::PixelRGB::indexB == (int) juce::PixelARGB::indexB
                  && (int) juce::PixelRGB::indexG == (int) juce::PixelARGB::indexG
                  && (int) juce::PixelRGB::indexR == (int) juce::PixelARGB::indexR && juce::PixelARGB::indexA == 3,
              "the colour bytes of both formats come first and in the same order");

enum class Rounding
{
    down,   // as JUCE's renderer
    nearest // (bottom * keep + 128) >> 8
};

// One channel of a premultiplied top over a bottom, of which keep = 256 - alpha of top remains.
template <Rounding rounding> inline juce::uint8 over(int top, int bottom, int keep) noexcept
{
    const int v = top + ((bottom * keep + (rounding == Rounding::nearest ? 128 : 0)) >> 8);
    return (juce::uint8)(v < 255 ? v : 255);
}

// A row of ARGB layer pixels over a row of destination pixels of destBytes bytes each (3: RGB,
// the colour bytes only; 4: ARGB, alpha too).
template <int destBytes, Rounding rounding = Rounding::down>
inline void layerOverRow(juce::uint8* __restrict d, const juce::uint8* __restrict s, int numPixels) noexcept
{
    static_assert(destBytes == 3 || destBytes == 4, "RGB or ARGB destinations");
    for (int x = 0; x < numPixels; ++x, d += destBytes, s += 4)
    {
        const int keep = 256 - s[juce::PixelARGB::indexA];
        for (int c = 0; c < destBytes; ++c)
            d[c] = over<rounding>(s[c], d[c], keep);
    }
}

// One premultiplied colour over a row of destination pixels of destBytes bytes each.
template <int destBytes> inline void colourOverRow(juce::uint8* d, juce::PixelARGB colour, int numPixels) noexcept
{
    static_assert(destBytes == 3 || destBytes == 4, "RGB or ARGB destinations");
    const auto* s = reinterpret_cast<const juce::uint8*>(&colour);
    const int keep = 256 - s[juce::PixelARGB::indexA];
    for (int x = 0; x < numPixels; ++x, d += destBytes)
        for (int c = 0; c < destBytes; ++c)
            d[c] = over<Rounding::down>(s[c], d[c], keep);
}
} // namespace PixelBlend

// Premultiplied ARGB over opaque RGB, with the rounding and clamping of JUCE's software renderer
// (PixelRGB::blend); clear source pixels leave the destination as it is. Cached layers are
// blended over large areas on every rebuild, so this works four pixels at a time where SSE2 is
// there (every x86-64 CPU); elsewhere the plain loop does it all.
inline void blendOntoRgbRow(juce::uint8* __restrict d, const juce::uint8* __restrict s, int numPixels) noexcept
{
    static_assert((int) juce::PixelRGB::indexB == (int) juce::PixelARGB::indexB
                      && (int) juce::PixelRGB::indexG == (int) juce::PixelARGB::indexG
                      && (int) juce::PixelRGB::indexR == (int) juce::PixelARGB::indexR && juce::PixelARGB::indexA == 3,
                  "the colour bytes of both formats come first and in the same order");
    int x = 0;
#if UVO_BLEND_SSE2
    // Each destination pixel is read as four bytes, so the last pixel of the row (whose fourth
    // byte lies past the row) is left to the plain loop.
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
    const auto overPair = [&](__m128i top, __m128i bottom)
    {
        // Two pixels in 16-bit lanes: top + (bottom * (256 - alpha of top) >> 8).
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(top, 0xff), 0xff);
        return _mm_add_epi16(top, _mm_srli_epi16(_mm_mullo_epi16(bottom, _mm_sub_epi16(full, alpha)), 8));
    };
    for (; x + 4 < numPixels; x += 4)
    {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(src, zero)) == 0xffff)
            continue;
        juce::uint8* q = d + 3 * x;
        juce::uint32 under[4];
        for (int i = 0; i < 4; ++i)
            std::memcpy(&under[i], q + 3 * i, 4);
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under));
        const __m128i lo = overPair(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
        const __m128i hi = overPair(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero));
        juce::uint32 result[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(result), _mm_packus_epi16(lo, hi)); // clamps at 255
        // In order, each store's fourth byte is overwritten by the next pixel; the last keeps three.
        std::memcpy(q, &result[0], 4);
        std::memcpy(q + 3, &result[1], 4);
        std::memcpy(q + 6, &result[2], 4);
        std::memcpy(q + 9, &result[3], 3);
    }
#endif
    PixelBlend::layerOverRow<3>(d + 3 * x, s + 4 * x, numPixels - x);
}

// The same over a rectangle of two images of equal size, the layer (ARGB) onto the opaque image (RGB).
inline void blendOntoRgb(juce::Image layer, juce::Image& destination,
                         juce::Rectangle<int> area) // layer: a shared handle, not a copy
{
    area = area.getIntersection(layer.getBounds()).getIntersection(destination.getBounds());
    if (area.isEmpty() || layer.getFormat() != juce::Image::ARGB || destination.getFormat() != juce::Image::RGB)
        return;
    const juce::Image::BitmapData over(layer, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                       juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out(destination, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                      juce::Image::BitmapData::readWrite);
    for (int row = 0; row < area.getHeight(); ++row)
        blendOntoRgbRow(out.getLinePointer(row), over.getLinePointer(row), area.getWidth());
}
