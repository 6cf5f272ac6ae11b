// The shared blend functions give JUCE's own blend, pixel for pixel.

#include "editor/look/PixelBlend.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Premultiplied ARGB pixels covering the edge cases: clear, opaque, bright over bright (the
// clamp), and a spread of everything between.
std::vector<juce::PixelARGB> layerPixels(int count)
{
    juce::Random random(17);
    std::vector<juce::PixelARGB> pixels;
    pixels.push_back(juce::PixelARGB(0, 0, 0, 0));
    pixels.push_back(juce::PixelARGB(255, 255, 255, 255));
    pixels.push_back(juce::PixelARGB(255, 12, 200, 7));
    pixels.push_back(juce::PixelARGB(1, 1, 1, 1));
    while ((int) pixels.size() < count)
    {
        const auto a = (juce::uint8) random.nextInt(256);
        const auto channel = [&] { return (juce::uint8) random.nextInt(a + 1); };
        pixels.push_back(juce::PixelARGB(a, channel(), channel(), channel()));
    }
    return pixels;
}

std::vector<juce::uint8> randomBytes(int count, int seed)
{
    juce::Random random(seed);
    std::vector<juce::uint8> bytes((size_t) count);
    for (auto& b : bytes)
        b = (juce::uint8) random.nextInt(256);
    return bytes;
}
} // namespace

TEST(PixelBlend, LayerRowsMatchJuceOverRgbAndArgbAtEveryLength)
{
    // Lengths around the four-pixel steps of the vector path, so its tail is covered too.
    for (int length : { 1, 3, 4, 5, 8, 9, 61 })
    {
        const auto layer = layerPixels(length);
        const auto* s = reinterpret_cast<const juce::uint8*>(layer.data());

        auto rgb = randomBytes(3 * length, length);
        auto rgbSimd = rgb;
        std::vector<juce::PixelRGB> expectedRgb((size_t) length);
        std::memcpy(expectedRgb.data(), rgb.data(), rgb.size());
        for (int x = 0; x < length; ++x)
            expectedRgb[(size_t) x].blend(layer[(size_t) x]);

        PixelBlend::layerOverRow<3>(rgb.data(), s, length);
        blendOntoRgbRow(rgbSimd.data(), s, length);
        EXPECT_EQ(std::memcmp(rgb.data(), expectedRgb.data(), rgb.size()), 0) << length << " pixels";
        EXPECT_EQ(rgbSimd, rgb) << length << " pixels, vector path";

        auto argb = randomBytes(4 * length, 100 + length);
        std::vector<juce::PixelARGB> expectedArgb((size_t) length);
        std::memcpy(expectedArgb.data(), argb.data(), argb.size());
        for (int x = 0; x < length; ++x)
            expectedArgb[(size_t) x].blend(layer[(size_t) x]);
        PixelBlend::layerOverRow<4>(argb.data(), s, length);
        EXPECT_EQ(std::memcmp(argb.data(), expectedArgb.data(), argb.size()), 0) << length << " pixels";
    }
}

TEST(PixelBlend, OneColourRowsMatchJuce)
{
    for (const auto& colour : layerPixels(40))
    {
        auto rgb = randomBytes(3 * 7, 5);
        auto argb = randomBytes(4 * 7, 6);
        std::vector<juce::PixelRGB> expectedRgb(7);
        std::vector<juce::PixelARGB> expectedArgb(7);
        std::memcpy(expectedRgb.data(), rgb.data(), rgb.size());
        std::memcpy(expectedArgb.data(), argb.data(), argb.size());
        for (int x = 0; x < 7; ++x)
        {
            expectedRgb[(size_t) x].blend(colour);
            expectedArgb[(size_t) x].blend(colour);
        }
        PixelBlend::colourOverRow<3>(rgb.data(), colour, 7);
        PixelBlend::colourOverRow<4>(argb.data(), colour, 7);
        EXPECT_EQ(std::memcmp(rgb.data(), expectedRgb.data(), rgb.size()), 0);
        EXPECT_EQ(std::memcmp(argb.data(), expectedArgb.data(), argb.size()), 0);
    }
}

TEST(PixelBlend, NearestRoundingDiffersFromJuceByAtMostOneStep)
{
    struct Case
    {
        int top, bottom, keep, down, nearest;
    };
    const Case cases[] = {
        { 0, 255, 128, 127, 128 },  // 127.5
        { 0, 100, 129, 50, 50 },    // 50.39
        { 10, 255, 256, 255, 255 }, // clamped
        { 200, 200, 1, 200, 201 },  // 200.78
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PixelBlend::over<PixelBlend::Rounding::down>(c.top, c.bottom, c.keep), c.down);
        EXPECT_EQ(PixelBlend::over<PixelBlend::Rounding::nearest>(c.top, c.bottom, c.keep), c.nearest);
    }
}
