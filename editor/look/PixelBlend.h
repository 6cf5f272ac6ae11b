#pragma once

// Blending of cached layers onto images, shared by the panel and the curve view: premultiplied
// ARGB over a row of RGB (3 bytes) or ARGB (4 bytes) pixels, from a layer or of one colour.
// Every function blends as JUCE's software renderer does (Pixel::blend): each channel becomes
// top + (bottom * (256 - alpha of top) >> 8), clamped at 255, so pictures blended here match
// those JUCE draws. The one exception is asked for by name: rounding to nearest instead of down.
//
// Cached layers are blended over large areas on every paint, so the row functions work four
// pixels at a time where SSE2 is there (every x86-64 CPU), with the same integer arithmetic in
// 16-bit lanes; the plain loops do the rows' tails, and everything elsewhere.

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

// The plain loops: the reference for the vector paths, and the tails of their rows.
template <int destBytes, Rounding rounding = Rounding::down>
inline void layerOverRowScalar(juce::uint8* __restrict d, const juce::uint8* __restrict s, int numPixels) noexcept
{
    static_assert(destBytes == 3 || destBytes == 4, "RGB or ARGB destinations");
    for (int x = 0; x < numPixels; ++x, d += destBytes, s += 4)
    {
        const int keep = 256 - s[juce::PixelARGB::indexA];
        for (int c = 0; c < destBytes; ++c)
            d[c] = over<rounding>(s[c], d[c], keep);
    }
}

template <int destBytes> inline void colourOverRowScalar(juce::uint8* d, juce::PixelARGB colour, int numPixels) noexcept
{
    static_assert(destBytes == 3 || destBytes == 4, "RGB or ARGB destinations");
    const auto* s = reinterpret_cast<const juce::uint8*>(&colour);
    const int keep = 256 - s[juce::PixelARGB::indexA];
    for (int x = 0; x < numPixels; ++x, d += destBytes)
        for (int c = 0; c < destBytes; ++c)
            d[c] = over<Rounding::down>(s[c], d[c], keep);
}

#if UVO_BLEND_SSE2
namespace Sse2
{
// Eight channels in 16-bit lanes: top + ((bottom * keep [+ 128]) >> 8). Nothing overflows a
// lane: bottom * keep + 128 is at most 255 * 256 + 128, the sum at most 510, which the pack
// back to bytes clamps at 255.
template <Rounding rounding> inline __m128i over(__m128i top, __m128i bottom, __m128i keep) noexcept
{
    __m128i product = _mm_mullo_epi16(bottom, keep);
    if constexpr (rounding == Rounding::nearest)
        product = _mm_add_epi16(product, _mm_set1_epi16(128));
    return _mm_add_epi16(top, _mm_srli_epi16(product, 8));
}

// 256 - alpha of each of the two ARGB pixels in 16-bit lanes, in all four lanes of its pixel.
inline __m128i keepOf(__m128i pixels) noexcept
{
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, 0xff), 0xff);
    return _mm_sub_epi16(_mm_set1_epi16(256), alpha);
}

inline __m128i load32(const juce::uint8* p) noexcept
{
    int v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

inline void store32(juce::uint8* p, __m128i v) noexcept
{
    const int w = _mm_cvtsi128_si32(v);
    std::memcpy(p, &w, 4);
}

// Four RGB pixels (12 bytes, read exactly) as two pairs of pixels in 16-bit lanes, four lanes
// a pixel; the fourth lane of each pixel holds a byte of the next and is never stored.
inline void loadRgb(const juce::uint8* p, __m128i& pair01, __m128i& pair23) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), load32(p + 8));
    const __m128i lo = _mm_unpacklo_epi8(bytes, zero);                               // b0 .. b7
    const __m128i hi = _mm_unpackhi_epi8(bytes, zero);                               // b8 .. b11, 0
    pair01 = _mm_unpacklo_epi64(lo, _mm_srli_si128(lo, 6));                          // b0..b3, b3..b6
    const __m128i mid = _mm_or_si128(_mm_srli_si128(lo, 12), _mm_slli_si128(hi, 4)); // b6 .. b11, 0, 0
    pair23 = _mm_unpacklo_epi64(mid, _mm_srli_si128(mid, 6));                        // b6..b9, b9..b11, 0
}

// The reverse: four pixels of four bytes each (the fourth ignored) written as 12 RGB bytes.
inline void storeRgb(juce::uint8* p, __m128i pixels) noexcept
{
    // In each 64-bit half, the colour bytes of its second pixel move down next to the first's.
    const __m128i first = _mm_and_si128(pixels, _mm_set_epi32(0, 0xffffff, 0, 0xffffff));
    const __m128i second =
        _mm_and_si128(_mm_srli_epi64(pixels, 8), _mm_set_epi32(0xffff, (int) 0xff000000, 0xffff, (int) 0xff000000));
    const __m128i halves = _mm_or_si128(first, second); // six bytes in each half, then two zeros
    const __m128i packed = _mm_or_si128(_mm_move_epi64(halves), _mm_slli_si128(_mm_srli_si128(halves, 8), 6));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), packed);
    store32(p + 8, _mm_srli_si128(packed, 8));
}

inline bool allClear(__m128i pixels) noexcept
{
    return _mm_movemask_epi8(_mm_cmpeq_epi8(pixels, _mm_setzero_si128())) == 0xffff;
}

// The layer rows four pixels at a time; returns how many pixels were done.
template <int destBytes, Rounding rounding>
inline int layerOverRow(juce::uint8* __restrict d, const juce::uint8* __restrict s, int numPixels) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 4 <= numPixels; x += 4)
    {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x));
        if (allClear(src)) // clear pixels leave the destination as it is
            continue;
        const __m128i top01 = _mm_unpacklo_epi8(src, zero), top23 = _mm_unpackhi_epi8(src, zero);
        __m128i bottom01, bottom23;
        if constexpr (destBytes == 3)
            loadRgb(d + 3 * x, bottom01, bottom23);
        else
        {
            const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * x));
            bottom01 = _mm_unpacklo_epi8(dst, zero);
            bottom23 = _mm_unpackhi_epi8(dst, zero);
        }
        const __m128i result = _mm_packus_epi16(over<rounding>(top01, bottom01, keepOf(top01)),
                                                over<rounding>(top23, bottom23, keepOf(top23)));
        if constexpr (destBytes == 3)
            storeRgb(d + 3 * x, result);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * x), result);
    }
    return x;
}

// One colour over a whole row, 16 bytes at a time: as every channel keeps the same share, the
// bytes need no unpacking into pixels, only the colour's bytes lined up with them (for RGB, a
// pattern that repeats every three blocks of 16). The bytes past the last block, one by one.
template <int destBytes> inline void colourOverRow(juce::uint8* d, juce::PixelARGB colour, int numPixels) noexcept
{
    const auto* c = reinterpret_cast<const juce::uint8*>(&colour);
    const int keepValue = 256 - c[juce::PixelARGB::indexA];
    const __m128i zero = _mm_setzero_si128(), keep = _mm_set1_epi16((short) keepValue);
    // Eight channels in 16-bit lanes, starting at channel `first`.
    const auto channelsFrom = [c](int first)
    {
        const auto at = [&](int i) { return (short) c[(first + i) % destBytes]; };
        return _mm_setr_epi16(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
    };
    constexpr size_t period = destBytes == 3 ? 3 : 1; // blocks before the pattern repeats
    __m128i topLo[period], topHi[period];
    for (size_t k = 0; k < period; ++k)
    {
        topLo[k] = channelsFrom((16 * (int) k) % destBytes);
        topHi[k] = channelsFrom((16 * (int) k + 8) % destBytes);
    }

    const int numBytes = numPixels * destBytes;
    int i = 0;
    for (size_t k = 0; i + 16 <= numBytes; i += 16, k = (k + 1 == period ? 0 : k + 1))
    {
        auto* p = reinterpret_cast<__m128i*>(d + i);
        const __m128i dst = _mm_loadu_si128(p);
        _mm_storeu_si128(p, _mm_packus_epi16(over<Rounding::down>(topLo[k], _mm_unpacklo_epi8(dst, zero), keep),
                                             over<Rounding::down>(topHi[k], _mm_unpackhi_epi8(dst, zero), keep)));
    }
    for (; i < numBytes; ++i)
        d[i] = PixelBlend::over<Rounding::down>(c[i % destBytes], d[i], keepValue);
}
} // namespace Sse2
#endif

// A row of ARGB layer pixels over a row of destination pixels of destBytes bytes each (3: RGB,
// the colour bytes only; 4: ARGB, alpha too).
template <int destBytes, Rounding rounding = Rounding::down>
inline void layerOverRow(juce::uint8* __restrict d, const juce::uint8* __restrict s, int numPixels) noexcept
{
    static_assert(destBytes == 3 || destBytes == 4, "RGB or ARGB destinations");
    int x = 0;
#if UVO_BLEND_SSE2
    x = Sse2::layerOverRow<destBytes, rounding>(d, s, numPixels);
#endif
    layerOverRowScalar<destBytes, rounding>(d + destBytes * x, s + 4 * x, numPixels - x);
}

// One premultiplied colour over a row of destination pixels of destBytes bytes each.
template <int destBytes> inline void colourOverRow(juce::uint8* d, juce::PixelARGB colour, int numPixels) noexcept
{
    static_assert(destBytes == 3 || destBytes == 4, "RGB or ARGB destinations");
#if UVO_BLEND_SSE2
    Sse2::colourOverRow<destBytes>(d, colour, numPixels);
#else
    colourOverRowScalar<destBytes>(d, colour, numPixels);
#endif
}
} // namespace PixelBlend

// A layer (ARGB) over a rectangle of an opaque image (RGB) of the same size.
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
        PixelBlend::layerOverRow<3>(out.getLinePointer(row), over.getLinePointer(row), area.getWidth());
}
