#include "Resample.h"

#include "PixelBlend.h"

#include <cstring>
#include <type_traits>

void enlargeBilinear(const juce::Image& source, juce::Image& destination, std::vector<juce::uint16>& rows,
                     EnlargeShortcut shortcut)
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

    const bool doubling = shortcut == EnlargeShortcut::allowed && dw == 2 * sw;

    const auto widen = [&](int sourceRow, juce::uint16* out)
    {
        const auto* line = src.getLinePointer(sourceRow);
        // Twice as wide: the first and last pixels are the source's own (their positions clamp);
        // between them, pixels 2i + 1 and 2i + 2 lie a quarter of a pixel right of source pixel i
        // and a quarter left of pixel i + 1, so their weights are 64 and 192 everywhere.
        const auto doubleRow = [&](auto channelCount)
        {
            constexpr int n = decltype(channelCount)::value;
            for (int c = 0; c < n; ++c)
            {
                out[c] = line[c];
                out[(dw - 1) * n + c] = line[(sw - 1) * n + c];
            }
            auto* o = out + n;
            int i = 0;
#if UVO_BLEND_SSE2
            if constexpr (n == 3 || n == 4)
            {
                // Both pixels of a pair at once: lanes 0-3 the first, 4-7 the second, from the
                // same two source pixels read as four bytes each (as in the general path, reads
                // that would leave the row go to the plain loop).
                const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(128);
                const __m128i weightA = _mm_set_epi16(64, 64, 64, 64, 192, 192, 192, 192);
                const __m128i weightB = _mm_set_epi16(192, 192, 192, 192, 64, 64, 64, 64);
                const auto twice = [line, zero](int offset)
                {
                    juce::uint32 v;
                    std::memcpy(&v, line + offset, 4);
                    const __m128i p = _mm_cvtsi32_si128((int) v);
                    return _mm_unpacklo_epi8(_mm_unpacklo_epi32(p, p), zero);
                };
                for (; i + 1 < sw && (i + 1) * n <= lastWholeRead; ++i, o += 2 * n)
                {
                    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(twice(i * n), weightA),
                                                                    _mm_mullo_epi16(twice((i + 1) * n), weightB)),
                                                      round);
                    alignas(16) juce::uint16 lanes[8];
                    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_srli_epi16(sum, 8));
                    std::memcpy(o, lanes, n * sizeof(juce::uint16));
                    std::memcpy(o + n, lanes + 4, n * sizeof(juce::uint16));
                }
            }
#endif
            for (; i + 1 < sw; ++i, o += 2 * n)
            {
                const auto* a = line + i * n;
                const auto* b = a + n;
                for (int c = 0; c < n; ++c)
                {
                    o[c] = (juce::uint16)((a[c] * 192 + b[c] * 64 + 128) >> 8);
                    o[n + c] = (juce::uint16)((a[c] * 64 + b[c] * 192 + 128) >> 8);
                }
            }
        };
        const auto blend = [&](auto channelCount)
        {
            constexpr int n = decltype(channelCount)::value;
            if (doubling)
            {
                doubleRow(channelCount);
                return;
            }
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
