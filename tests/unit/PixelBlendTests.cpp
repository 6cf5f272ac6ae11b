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
    // A fixed seed gives the same pixels on every run, so a failing length can be reproduced. The
    // four fixed pixels are always pushed, so the vector holds at least four even when fewer are
    // asked for; callers read only the first length of them, and length 1 sees only the clear
    // pixel.
    juce::Random random(17);
    std::vector<juce::PixelARGB> pixels;
    pixels.push_back(juce::PixelARGB(0, 0, 0, 0));
    pixels.push_back(juce::PixelARGB(255, 255, 255, 255));
    pixels.push_back(juce::PixelARGB(255, 12, 200, 7));
    pixels.push_back(juce::PixelARGB(1, 1, 1, 1));
    while ((int) pixels.size() < count)
    {
        const auto a = (juce::uint8) random.nextInt(256);
        // Each colour channel is drawn from 0 to a inclusive, so no channel exceeds its alpha and
        // the pixel stays premultiplied; with a = 0 every channel is 0.
        const auto channel = [&] { return (juce::uint8) random.nextInt(a + 1); };
        pixels.push_back(juce::PixelARGB(a, channel(), channel(), channel()));
    }
    return pixels;
}

// The seed comes from the caller, so each buffer is reproducible and buffers with different seeds
// hold different bytes.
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
    for (int length : { 1, 3, 4, 5, 8, 9, 16, 17, 61 })
    {
        const auto layer = layerPixels(length);
        // The row functions take the layer as raw bytes in PixelARGB's own memory order, so the
        // pixel vector is handed over as-is.
        const auto* s = reinterpret_cast<const juce::uint8*>(layer.data());

        // Seeding by length gives each length its own background bytes.
        auto rgb = randomBytes(3 * length, length);
        // This second copy goes through the scalar loop, so the two paths can be compared byte for
        // byte.
        auto rgbSimd = rgb;
        std::vector<juce::PixelRGB> expectedRgb((size_t) length);
        // The byte count 3 * length fills the length PixelRGB values, so the copy relies on each
        // PixelRGB taking three bytes.
        std::memcpy(expectedRgb.data(), rgb.data(), rgb.size());
        // JUCE's own PixelRGB::blend with the same premultiplied layer pixel is the reference
        // result.
        for (int x = 0; x < length; ++x)
            expectedRgb[(size_t) x].blend(layer[(size_t) x]);

        PixelBlend::layerOverRow<3>(rgb.data(), s, length);
        PixelBlend::layerOverRowScalar<3>(rgbSimd.data(), s, length);
        // memcmp compares the stored bytes, so channel order counts as well as values.
        EXPECT_EQ(std::memcmp(rgb.data(), expectedRgb.data(), rgb.size()), 0) << length << " pixels";
        EXPECT_EQ(rgbSimd, rgb) << length << " pixels, vector path";

        // The seed 100 + length keeps these ARGB bytes apart from the RGB bytes for the same
        // length.
        auto argb = randomBytes(4 * length, 100 + length);
        std::vector<juce::PixelARGB> expectedArgb((size_t) length);
        std::memcpy(expectedArgb.data(), argb.data(), argb.size());
        for (int x = 0; x < length; ++x)
            expectedArgb[(size_t) x].blend(layer[(size_t) x]);
        // Here only the main ARGB path is checked against JUCE; the scalar ARGB loop is compared
        // in the random-row test below.
        PixelBlend::layerOverRow<4>(argb.data(), s, length);
        EXPECT_EQ(std::memcmp(argb.data(), expectedArgb.data(), argb.size()), 0) << length << " pixels";
    }
}

TEST(PixelBlend, OneColourRowsMatchJuce)
{
    // Lengths around the 16-byte blocks of the vector path and the three blocks of its RGB pattern.
    for (int length : { 1, 5, 7, 16, 17, 21, 40 })
        for (const auto& colour : layerPixels(40))
        {
            // Fixed seeds give the same background for every colour, so only the colour and the
            // length vary between iterations.
            auto rgb = randomBytes(3 * length, 5);
            auto argb = randomBytes(4 * length, 6);
            std::vector<juce::PixelRGB> expectedRgb((size_t) length);
            std::vector<juce::PixelARGB> expectedArgb((size_t) length);
            std::memcpy(expectedRgb.data(), rgb.data(), rgb.size());
            std::memcpy(expectedArgb.data(), argb.data(), argb.size());
            for (int x = 0; x < length; ++x)
            {
                // Every pixel is blended with the one colour, which is what colourOverRow must
                // reproduce.
                expectedRgb[(size_t) x].blend(colour);
                expectedArgb[(size_t) x].blend(colour);
            }
            PixelBlend::colourOverRow<3>(rgb.data(), colour, length);
            PixelBlend::colourOverRow<4>(argb.data(), colour, length);
            EXPECT_EQ(std::memcmp(rgb.data(), expectedRgb.data(), rgb.size()), 0) << length << " pixels";
            EXPECT_EQ(std::memcmp(argb.data(), expectedArgb.data(), argb.size()), 0) << length << " pixels";
        }
}

namespace
{
// A row of destination pixels between guard bytes, at an odd address, to catch a vector path
// that reads or writes past either end of its row.
struct GuardedRow
{
    // The front guard plus one extra byte puts the row at an odd offset. For bytes = 12, storage
    // holds 51 bytes: 20 in front, the row at 20..31, and 19 guard bytes at 32..50.
    static constexpr int guard = 19;

    // The guard bytes are random, so any stray write changes bytes that the whole-storage
    // comparison sees.
    GuardedRow(int bytes, int seed) : storage(randomBytes(bytes + 2 * guard + 1, seed)), size(bytes) {}
    juce::uint8* data() { return storage.data() + guard + 1; }
    std::vector<juce::uint8> storage;
    int size;
};

// Layer rows of any bytes, premultiplied or not (the clamp), with runs of clear pixels of any
// length and position (the vector path skips clear blocks).
std::vector<juce::uint8> randomLayerRow(int numPixels, juce::Random& random)
{
    // Four bytes per pixel, filled run by run below.
    std::vector<juce::uint8> row((size_t) (4 * numPixels));
    for (int x = 0; x < numPixels;)
    {
        // Each run covers 1 to 9 pixels. Kind 0 is all zero bytes, kind 1 sets byte 3 to 255 with
        // the others random, and kinds 2 and 3 are fully random, so channels may exceed alpha.
        const int run = 1 + random.nextInt(9);
        const int kind = random.nextInt(4);
        // The x < numPixels test clips the last run at the row's end.
        for (int i = 0; i < run && x < numPixels; ++i, ++x)
            for (int c = 0; c < 4; ++c)
                row[(size_t) (4 * x + c)] =
                    kind == 0 ? 0 : (kind == 1 && c == 3 ? 255 : (juce::uint8) random.nextInt(256));
    }
    return row;
}

template <int destBytes, PixelBlend::Rounding rounding>
void expectLayerRowsAsThePlainLoop(int length, juce::Random& random)
{
    const auto layer = randomLayerRow(length, random);
    // Copying the guarded row gives both paths identical starting bytes, guards included.
    GuardedRow vector(destBytes * length, random.nextInt()), plain = vector;
    PixelBlend::layerOverRow<destBytes, rounding>(vector.data(), layer.data(), length);
    PixelBlend::layerOverRowScalar<destBytes, rounding>(plain.data(), layer.data(), length);
    // The whole storage is compared, so a write into either guard fails here too.
    EXPECT_EQ(vector.storage, plain.storage)
        << length << " pixels of " << destBytes << " bytes, rounding " << (int) rounding;
}

template <int destBytes> void expectColourRowsAsThePlainLoop(int length, juce::Random& random)
{
    // The colour comes from four random bytes and need not be premultiplied.
    juce::PixelARGB colour;
    colour.setARGB((juce::uint8) random.nextInt(256), (juce::uint8) random.nextInt(256),
                   (juce::uint8) random.nextInt(256), (juce::uint8) random.nextInt(256));
    GuardedRow vector(destBytes * length, random.nextInt()), plain = vector;
    PixelBlend::colourOverRow<destBytes>(vector.data(), colour, length);
    PixelBlend::colourOverRowScalar<destBytes>(plain.data(), colour, length);
    EXPECT_EQ(vector.storage, plain.storage) << length << " pixels of " << destBytes << " bytes";
}
} // namespace

TEST(PixelBlend, RowsGiveThePlainLoopsPixelsOnRandomRowsOfEveryLength)
{
    // The one Random is shared by every helper call, so each call gets fresh data while the run
    // stays reproducible.
    juce::Random random(2024);
    // 71 lengths from the empty row up to 70 pixels, 20 trials each, six checks per trial: 8520
    // comparisons.
    for (int length = 0; length <= 70; ++length)
        for (int trial = 0; trial < 20; ++trial)
        {
            expectLayerRowsAsThePlainLoop<3, PixelBlend::Rounding::down>(length, random);
            expectLayerRowsAsThePlainLoop<3, PixelBlend::Rounding::nearest>(length, random);
            expectLayerRowsAsThePlainLoop<4, PixelBlend::Rounding::down>(length, random);
            expectLayerRowsAsThePlainLoop<4, PixelBlend::Rounding::nearest>(length, random);
            expectColourRowsAsThePlainLoop<3>(length, random);
            expectColourRowsAsThePlainLoop<4>(length, random);
        }
}

TEST(PixelBlend, NearestRoundingDiffersFromJuceByAtMostOneStep)
{
    struct Case
    {
        // top, bottom and keep are the inputs; down and nearest are the results expected from the
        // two roundings.
        int top, bottom, keep, down, nearest;
    };
    // Each trailing value equals top + bottom * keep / 256. For example, 200 + 200 * 1 / 256 =
    // 200.78, which down gives as 200 and nearest as 201. In the third case, 10 + 255 = 265 is
    // held at 255 by both roundings.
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
