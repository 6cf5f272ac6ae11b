#include "engine/BandSplitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

BandSplitter preparedSplitter(float cutoff = 150.0f)
{
    BandSplitter s;
    s.prepare(kRate);
    s.setCutoff(cutoff);
    return s;
}

std::vector<float> sine(float freq, int length)
{
    std::vector<float> v(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        v[static_cast<size_t>(i)] =
            0.5f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * freq * i / kRate));
    return v;
}

double rms(const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / n);
}

// Runs the band path over the whole buffer in chunks of up to 1024 samples
// with one constant gain, the same on both channels.
void runBandPath(BandSplitter& s, std::vector<float>& left, std::vector<float>& right, float gain,
                 float targetCrossover, int chunk = 1024)
{
    std::vector<float> gains(1024, gain);
    const int n = static_cast<int>(left.size());
    for (int start = 0; start < n; start += chunk)
    {
        const int c = juce::jmin(chunk, n - start);
        s.processBandPath(left.data() + start, right.empty() ? nullptr : right.data() + start, gains.data(), c,
                          targetCrossover);
    }
}
} // namespace

TEST(BandSplitter, CoefficientsAndCutoffClamp)
{
    auto s = preparedSplitter();
    EXPECT_FLOAT_EQ(s.cutoff, 150.0f);
    EXPECT_NEAR(s.integratorGain, 0.0098178, 1e-7);
    EXPECT_NEAR(s.resolveScale, 0.98621, 1e-5);

    struct Case
    {
        double rate;
        float requested;
        float expected;
    };
    for (auto c : { Case { 48000.0, 5.0f, 10.0f }, Case { 48000.0, 30000.0f, 21600.0f }, Case { 44100.0, 40.0f, 40.0f },
                    Case { 8000.0, 2000.0f, 2000.0f }, Case { 4000.0, 2000.0f, 1800.0f },
                    Case { 48000.0, std::numeric_limits<float>::quiet_NaN(), 150.0f } })
    {
        BandSplitter t;
        t.prepare(c.rate);
        t.setCutoff(c.requested);
        EXPECT_FLOAT_EQ(t.cutoff, c.expected) << c.rate << " " << c.requested;
        EXPECT_TRUE(std::isfinite(t.integratorGain) && std::isfinite(t.resolveScale));
    }
}

TEST(BandSplitter, BandsAtUnityGainSumToAnAllPass)
{
    for (int band : { 1, 2 })
        for (float freq : { 50.0f, 150.0f, 1000.0f, 5000.0f })
        {
            auto s = preparedSplitter();
            s.settle(band, 150.0f);
            const int n = 48000;
            auto left = sine(freq, n);
            auto right = sine(freq, n);
            const auto input = left;
            runBandPath(s, left, right, 1.0f, 150.0f);

            const int from = n / 2; // after the filters settled
            const double inDb = juce::Decibels::gainToDecibels(rms(input.data() + from, n - from));
            const double outDb = juce::Decibels::gainToDecibels(rms(left.data() + from, n - from));
            EXPECT_NEAR(outDb, inDb, 0.1) << "band " << band << " at " << freq << " Hz";
            EXPECT_EQ(left, right);
        }
}

TEST(BandSplitter, OnlyTheChosenBandPumps)
{
    // With the gain at 0, "Graves" leaves the highs and "Aigus" the lows.
    struct Case
    {
        int band;
        float freq;
        bool passes;
    };
    for (auto c :
         { Case { 1, 50.0f, false }, Case { 1, 5000.0f, true }, Case { 2, 50.0f, true }, Case { 2, 5000.0f, false } })
    {
        auto s = preparedSplitter();
        s.settle(c.band, 150.0f);
        const int n = 48000;
        auto left = sine(c.freq, n);
        std::vector<float> right;
        const auto input = left;
        runBandPath(s, left, right, 0.0f, 150.0f);
        const int from = n / 2;
        const double diff = juce::Decibels::gainToDecibels(rms(left.data() + from, n - from))
                            - juce::Decibels::gainToDecibels(rms(input.data() + from, n - from));
        if (c.passes)
            EXPECT_NEAR(diff, 0.0, 0.5) << c.band << " " << c.freq;
        else
            EXPECT_LT(diff, -30.0) << c.band << " " << c.freq;
    }
}

TEST(BandSplitter, CrossfadeFromFullToLowClearsStatesAndEndsExactly)
{
    auto s = preparedSplitter();
    for (int ch = 0; ch < 2; ++ch)
        s.stage1BandState[ch] = s.stage1LowState[ch] = s.stage2BandState[ch] = s.stage2LowState[ch] = 0.25f;

    ASSERT_TRUE(s.changeBand(1));
    EXPECT_EQ(s.stage1BandState[0], 0.0f);
    EXPECT_EQ(s.stage2LowState[1], 0.0f);
    EXPECT_EQ(s.getBand(), 1);
    EXPECT_EQ(s.getRampSamplesLeft(), 1920);

    // Halfway: linear weights.
    std::vector<float> half(960, 0.0f), none;
    runBandPath(s, half, none, 1.0f, 150.0f);
    EXPECT_NEAR(s.getWeight(0), 0.5f, 1e-4f);
    EXPECT_NEAR(s.getWeight(1), 0.5f, 1e-4f);
    EXPECT_EQ(s.getWeight(2), 0.0f);
    EXPECT_EQ(s.getRampSamplesLeft(), 960);

    std::vector<float> rest(959, 0.0f);
    runBandPath(s, rest, none, 1.0f, 150.0f);
    EXPECT_EQ(s.getRampSamplesLeft(), 1);
    EXPECT_NE(s.getWeight(1), 1.0f); // not yet snapped

    std::vector<float> last(1, 0.0f);
    runBandPath(s, last, none, 1.0f, 150.0f);
    EXPECT_EQ(s.getRampSamplesLeft(), 0);
    EXPECT_EQ(s.getWeight(0), 0.0f);
    EXPECT_EQ(s.getWeight(1), 1.0f);
    EXPECT_EQ(s.getWeight(2), 0.0f);
}

TEST(BandSplitter, CrossfadeLengthsAndEndpoints)
{
    struct Case
    {
        int from;       // settled band before
        int to;         // band chosen
        double rate;    // Hz
        int rampLength; // samples: 40 ms, at least one
        bool clears;    // the filter states are cleared
    };
    for (auto c :
         { Case { 0, 1, kRate, 1920, true }, Case { 0, 2, 44100.0, 1764, true }, Case { 1, 2, kRate, 1920, false },
           Case { 2, 0, kRate, 1920, false }, Case { 1, 0, 20.0, 1, false } })
    {
        BandSplitter s;
        s.prepare(c.rate);
        s.settle(c.from, 150.0f);
        EXPECT_EQ(s.getRampLength(), c.rampLength);
        s.stage1LowState[0] = 0.5f;

        ASSERT_TRUE(s.changeBand(c.to));
        EXPECT_EQ(s.stage1LowState[0] == 0.0f, c.clears);
        EXPECT_EQ(s.getRampSamplesLeft(), c.rampLength);

        std::vector<float> left(static_cast<size_t>(c.rampLength - 1), 0.1f), none;
        runBandPath(s, left, none, 1.0f, 150.0f, 100);
        EXPECT_EQ(s.getRampSamplesLeft(), 1);
        std::vector<float> one(1, 0.1f);
        runBandPath(s, one, none, 1.0f, 150.0f);
        EXPECT_EQ(s.getRampSamplesLeft(), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.getWeight(i), i == c.to ? 1.0f : 0.0f) << c.from << "->" << c.to;
    }

    // The same band again starts nothing.
    auto s = preparedSplitter();
    s.settle(2, 150.0f);
    EXPECT_FALSE(s.changeBand(2));
    EXPECT_EQ(s.getRampSamplesLeft(), 0);
    // Out-of-range bands are clamped.
    EXPECT_TRUE(s.changeBand(7) == false);
    EXPECT_TRUE(s.changeBand(-3));
    EXPECT_EQ(s.getBand(), 0);
}

TEST(BandSplitter, BandChangeMidCrossfadeStartsAFullCrossfadeFromTheWeightsReached)
{
    auto s = preparedSplitter();
    ASSERT_TRUE(s.changeBand(1));
    std::vector<float> half(960, 0.0f), none;
    runBandPath(s, half, none, 1.0f, 150.0f);

    s.stage1LowState[0] = 0.5f;
    const float fullReached = s.getWeight(0);
    const float lowReached = s.getWeight(1);
    ASSERT_TRUE(s.changeBand(0));
    EXPECT_EQ(s.stage1LowState[0], 0.5f); // not the settled full mix: no clearing
    EXPECT_EQ(s.getRampSamplesLeft(), 1920);

    // Linear from the weights reached: halfway there after half the crossfade.
    std::vector<float> firstHalf(960, 0.0f);
    runBandPath(s, firstHalf, none, 1.0f, 150.0f);
    EXPECT_NEAR(s.getWeight(0), (fullReached + 1.0f) / 2.0f, 1e-5f);
    EXPECT_NEAR(s.getWeight(1), lowReached / 2.0f, 1e-5f);

    std::vector<float> rest(960, 0.0f);
    runBandPath(s, rest, none, 1.0f, 150.0f);
    EXPECT_EQ(s.getRampSamplesLeft(), 0);
    EXPECT_EQ(s.getWeight(0), 1.0f);
    EXPECT_EQ(s.getWeight(1), 0.0f);
}

TEST(BandSplitter, PrepareDerivesTheCrossfadeAndGlideFromTheRate)
{
    struct Case
    {
        double rate;
        int rampLength;
        float glide;
    };
    for (const auto& c : { Case { 48000.0, 1920, 0.0110496f }, Case { 44100.0, 1764, 0.0120209f },
                           Case { 96000.0, 3840, 0.0055402f }, Case { 0.0, 1920, 0.0110496f } })
    {
        BandSplitter s;
        s.prepare(c.rate);
        EXPECT_EQ(s.getRampLength(), c.rampLength) << c.rate;
        EXPECT_NEAR(s.getGlideCoefficient(), c.glide, 1e-6f) << c.rate;
    }
}

// The crossover moves by the same fraction of the remaining octaves every 16
// samples, so that it glides toward the target with a 30 ms time constant.
TEST(BandSplitter, CrossoverGlidesLogarithmicallyAndLandsExactly)
{
    const auto octavesLeft = [](float frequency) { return std::log2(2000.0 / frequency); };
    const double start = octavesLeft(150.0f);

    auto s = preparedSplitter();
    s.settle(1, 150.0f);

    // A first step at the chunk's first sample.
    std::vector<float> one(1, 0.0f), none;
    runBandPath(s, one, none, 1.0f, 2000.0f);
    EXPECT_NEAR(octavesLeft(s.getSmoothedCrossover()) / start, 1.0 - s.getGlideCoefficient(), 1e-5);
    EXPECT_EQ(s.cutoff, s.getSmoothedCrossover());

    // 30 ms after the start, e^-1 of the distance is left.
    std::vector<float> rest(1439, 0.0f);
    runBandPath(s, rest, none, 1.0f, 2000.0f, 16);
    EXPECT_NEAR(octavesLeft(s.getSmoothedCrossover()) / start, std::exp(-1.0), 0.01);

    // After about half a second it has landed exactly on the target.
    std::vector<float> longer(24000, 0.0f);
    runBandPath(s, longer, none, 1.0f, 2000.0f);
    EXPECT_EQ(s.getSmoothedCrossover(), 2000.0f);
    EXPECT_EQ(s.cutoff, 2000.0f);

    // Once there, it stays put.
    const float gain = s.integratorGain;
    runBandPath(s, longer, none, 1.0f, 2000.0f);
    EXPECT_EQ(s.integratorGain, gain);
}

TEST(BandSplitter, TinyAndNonFiniteStatesAreClearedAfterEachChunk)
{
    auto s = preparedSplitter();
    s.settle(1, 150.0f);

    std::vector<float> left(256, 1e-30f), right(256, 1e-30f);
    runBandPath(s, left, right, 1.0f, 150.0f);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ(s.stage1BandState[ch], 0.0f);
        EXPECT_EQ(s.stage1LowState[ch], 0.0f);
        EXPECT_EQ(s.stage2BandState[ch], 0.0f);
        EXPECT_EQ(s.stage2LowState[ch], 0.0f);
    }

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto noisy = sine(1000.0f, 256);
        auto clean = sine(1000.0f, 256);
        noisy[100] = bad;
        runBandPath(s, noisy, clean, 1.0f, 150.0f);
        EXPECT_TRUE(std::isfinite(s.stage1BandState[0]) && std::isfinite(s.stage1LowState[0])
                    && std::isfinite(s.stage2BandState[0]) && std::isfinite(s.stage2LowState[0]));
        EXPECT_NE(s.stage1BandState[1], 0.0f); // the clean channel keeps its state

        auto after = sine(1000.0f, 256);
        std::vector<float> none;
        runBandPath(s, after, none, 1.0f, 150.0f);
        for (float v : after)
            ASSERT_TRUE(std::isfinite(v));
    }
}

// The glide steps at every 16th sample from a chunk's first one, however the
// host cuts its blocks into chunks: one chunk of 1024 samples moves it as far
// as 64 chunks of one sample (each stepping at its first sample), and 17
// samples make two steps where 16 make one.
TEST(BandSplitter, GlideStepsEverySixteenSamplesOfAChunk)
{
    const auto glidedAfter = [](std::initializer_list<int> chunks)
    {
        auto s = preparedSplitter();
        s.settle(1, 150.0f);
        for (int length : chunks)
        {
            std::vector<float> left(static_cast<size_t>(length), 0.0f), none;
            runBandPath(s, left, none, 1.0f, 2000.0f, length);
        }
        return s.getSmoothedCrossover();
    };

    std::vector<float> unused;
    auto s = preparedSplitter();
    s.settle(1, 150.0f);
    for (int step = 0; step < 64; ++step)
    {
        std::vector<float> one(1, 0.0f);
        runBandPath(s, one, unused, 1.0f, 2000.0f);
    }
    ASSERT_LT(s.getSmoothedCrossover(), 1999.0f); // still gliding: every one of the 64 steps counts
    EXPECT_EQ(glidedAfter({ 1024 }), s.getSmoothedCrossover());

    EXPECT_EQ(glidedAfter({ 16 }), glidedAfter({ 1 }));
    EXPECT_EQ(glidedAfter({ 17 }), glidedAfter({ 1, 1 }));
    EXPECT_EQ(glidedAfter({ 15, 15 }), glidedAfter({ 1, 1 }));
    EXPECT_GT(glidedAfter({ 17 }), glidedAfter({ 16 }));
}

// During a crossfade at gain 0.5, every output sample is
// x * (G * F) + low * (G * Lw + Hw) + high * (G * Hw + Lw), with the weights
// stepped before the sample. The bands themselves come from two more
// splitters, settled at gain 0: "Aigus" then passes only the low band, and
// "Graves" only the high one.
TEST(BandSplitter, CrossfadeAppliesTheGainToEveryTerm)
{
    const auto bandOf = [](int settledBand, const std::vector<float>& input)
    {
        auto splitter = preparedSplitter(400.0f);
        splitter.settle(settledBand, 400.0f);
        auto output = input;
        std::vector<float> none;
        runBandPath(splitter, output, none, 0.0f, 400.0f);
        return output;
    };

    struct Case
    {
        int from;
        int to;
    };
    for (auto c : { Case { 0, 1 }, Case { 0, 2 }, Case { 1, 2 }, Case { 2, 0 } })
    {
        auto s = preparedSplitter(400.0f);
        s.settle(c.from, 400.0f); // no glide: the bands keep one set of coefficients
        ASSERT_TRUE(s.changeBand(c.to));

        const float G = 0.5f;
        const int n = 2400; // the whole crossfade and a little after
        auto left = sine(300.0f, n);
        const auto input = left;
        const auto lowBand = bandOf(2, input);
        const auto highBand = bandOf(1, input);
        std::vector<float> none;

        float weights[3] { c.from == 0 ? 1.0f : 0.0f, c.from == 1 ? 1.0f : 0.0f, c.from == 2 ? 1.0f : 0.0f };
        float steps[3];
        for (int w = 0; w < 3; ++w)
            steps[w] = ((w == c.to ? 1.0f : 0.0f) - weights[w]) / 1920.0f;

        runBandPath(s, left, none, G, 400.0f);

        float largestError = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            if (i < 1920)
                for (int w = 0; w < 3; ++w)
                    weights[w] = i == 1919 ? (w == c.to ? 1.0f : 0.0f) : weights[w] + steps[w];
            const float low = lowBand[(size_t) i];
            const float high = highBand[(size_t) i];
            const float expected = input[(size_t) i] * (G * weights[0]) + low * (G * weights[1] + weights[2])
                                   + high * (G * weights[2] + weights[1]);
            largestError = std::max(largestError, std::abs(left[(size_t) i] - expected));
        }
        EXPECT_LT(largestError, 1e-6f) << c.from << "->" << c.to;
    }
}
