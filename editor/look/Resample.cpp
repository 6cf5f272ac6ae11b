#include "Resample.h"

#include <type_traits>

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

    const auto widen = [&](int sourceRow, juce::uint16* out)
    {
        const auto* line = src.getLinePointer(sourceRow);
        const auto blend = [&](auto channelCount)
        {
            constexpr int n = decltype(channelCount)::value;
            for (int x = 0; x < dw; ++x, out += n)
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
