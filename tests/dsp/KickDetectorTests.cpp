#include "engine/KickDetector.h"
#include "engine/PumpEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

float dbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

// A synthetic kick: a sine sweeping down from 120 Hz to 50 Hz, with a short
// attack and an exponential decay of time constant decaySeconds.
void addKick(std::vector<float>& buffer, int start, float amplitude, double decaySeconds, double lengthSeconds = 0.3)
{
    const int length = static_cast<int>(lengthSeconds * kRate);
    double phase = 0.0;
    for (int i = 0; i < length && start + i < static_cast<int>(buffer.size()); ++i)
    {
        const double t = i / kRate;
        const double freq = 50.0 + 70.0 * std::exp(-t / 0.03);
        phase += 2.0 * juce::MathConstants<double>::pi * freq / kRate;
        const double attack = juce::jmin(1.0, t / 0.001);
        buffer[static_cast<size_t>(start + i)] +=
            static_cast<float>(amplitude * attack * std::exp(-t / decaySeconds) * std::sin(phase));
    }
}

struct Run
{
    std::vector<int> fires;
    std::vector<float> env;
    std::vector<bool> armedBefore;
};

Run runDetector(KickDetector& det, const std::vector<float>& input, float threshold)
{
    Run run;
    run.env.reserve(input.size());
    for (size_t i = 0; i < input.size(); ++i)
    {
        run.armedBefore.push_back(det.armed);
        if (det.processSample(input[i], threshold))
            run.fires.push_back(static_cast<int>(i));
        run.env.push_back(det.env);
    }
    return run;
}

KickDetector preparedDetector(double rate = kRate)
{
    KickDetector det;
    det.prepare(rate);
    det.reset();
    return det;
}
} // namespace

TEST(KickDetector, CoefficientsFollowTheSampleRate)
{
    auto det = preparedDetector(48000.0);
    EXPECT_NEAR(det.b0, 0.00037507, 1e-8);
    EXPECT_FLOAT_EQ(det.b2, det.b0);
    EXPECT_NEAR(det.b1, 0.00075014, 1e-8);
    EXPECT_NEAR(det.a1, -1.9444777, 1e-6);
    EXPECT_NEAR(det.a2, 0.9459779, 1e-6);
    EXPECT_NEAR(det.attackCoef, 0.098925, 1e-6);
    EXPECT_NEAR(det.releaseCoef, 0.0010411, 1e-7);
    EXPECT_EQ(det.blockLength, 48);
    EXPECT_EQ(det.minIntervalSamples, 1680);

    struct Case
    {
        double rate;
        int blockLength;
        int minInterval;
    };
    for (auto c : { Case { 44100.0, 44, 1544 }, Case { 0.0, 48, 1680 }, Case { -5.0, 48, 1680 },
                    Case { 96000.0, 96, 3360 }, Case { 500.0, 1, 18 } })
    {
        auto d = preparedDetector(c.rate);
        EXPECT_EQ(d.blockLength, c.blockLength) << c.rate;
        EXPECT_EQ(d.minIntervalSamples, c.minInterval) << c.rate;
    }
}

TEST(KickDetector, KickAfterSilenceFiresOnTheFirstSampleAboveThreshold)
{
    for (float db : { -20.0f, -40.0f, -6.0f })
    {
        const float thr = dbToGain(db);
        std::vector<float> input(static_cast<size_t>(kRate * 0.5), 0.0f);
        addKick(input, 4800, 0.9f, 0.05);

        auto det = preparedDetector();
        const auto run = runDetector(det, input, thr);

        int firstAbove = -1;
        for (size_t i = 0; i < run.env.size(); ++i)
            if (run.env[i] > thr)
            {
                firstAbove = static_cast<int>(i);
                break;
            }
        ASSERT_GE(firstAbove, 4800) << db;
        ASSERT_EQ(run.fires.size(), 1u) << db;
        EXPECT_EQ(run.fires[0], firstAbove) << db;
    }
}

TEST(KickDetector, SecondKickInsideTheRefractoryTimeNeverFires)
{
    std::vector<float> input(static_cast<size_t>(kRate * 0.5), 0.0f);
    addKick(input, 4800, 0.5f, 0.004, 0.015); // short first kick, gone after 15 ms
    addKick(input, 4800 + 960, 0.9f, 0.05);   // louder kick 20 ms later
    auto det = preparedDetector();
    const auto run = runDetector(det, input, dbToGain(-30.0f));
    ASSERT_EQ(run.fires.size(), 1u);
    EXPECT_LT(run.fires[0], 4800 + 960);
}

TEST(KickDetector, SecondKickAfterFiftyMillisecondsNeedsTheEnvelopeToFall)
{
    const float thr = dbToGain(-30.0f);
    const int second = 4800 + 2400;

    // Fast decay: the envelope falls well below 60 % of the first peak, the
    // detector re-arms and the second kick fires.
    {
        std::vector<float> input(static_cast<size_t>(kRate * 0.5), 0.0f);
        addKick(input, 4800, 0.6f, 0.006, 0.04);
        addKick(input, second, 0.6f, 0.006, 0.04);
        auto det = preparedDetector();
        const auto run = runDetector(det, input, thr);
        ASSERT_EQ(run.fires.size(), 2u);
        EXPECT_GE(run.fires[1], second);
        EXPECT_TRUE(run.armedBefore[static_cast<size_t>(run.fires[1])]);
    }

    // Slow decay: the first kick still rings above 60 % of its peak when a
    // much louder one arrives. The level tests pass, but the detector is not
    // re-armed, so nothing fires.
    {
        std::vector<float> input(static_cast<size_t>(kRate * 0.5), 0.0f);
        addKick(input, 4800, 0.15f, 1.0, 0.2);
        addKick(input, second, 0.9f, 0.05);
        auto det = preparedDetector();
        const auto run = runDetector(det, input, thr);
        ASSERT_EQ(run.fires.size(), 1u);
        EXPECT_LT(run.fires[0], second);

        // Show that only the arming kept the second kick out.
        KickDetector probe = preparedDetector();
        bool levelTestsPassed = false;
        for (size_t i = 0; i < input.size(); ++i)
        {
            probe.processSample(input[i], thr);
            if (static_cast<int>(i) >= second && probe.env > thr && probe.env > 1.4125f * probe.background
                && probe.env - probe.background > 0.7f * thr)
                levelTestsPassed = true;
        }
        EXPECT_TRUE(levelTestsPassed);
    }
}

TEST(KickDetector, ConstantLowToneFiresAtMostOnce)
{
    for (float freq : { 40.0f, 60.0f, 120.0f })
    {
        std::vector<float> input(static_cast<size_t>(kRate * 2.0));
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = 0.7f * std::sin(2.0f * juce::MathConstants<float>::pi * freq * static_cast<float>(i) / 48000.0f);
        auto det = preparedDetector();
        const auto run = runDetector(det, input, dbToGain(-20.0f));
        EXPECT_LE(run.fires.size(), 1u) << freq;
    }
}

TEST(KickDetector, HiHatNoiseAboveFiveKilohertzNeverFires)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    juce::IIRFilter hp1, hp2, hp3;
    const auto coefs = juce::IIRCoefficients::makeHighPass(kRate, 5000.0);
    hp1.setCoefficients(coefs);
    hp2.setCoefficients(coefs);
    hp3.setCoefficients(coefs);

    // Loud bursts every 125 ms, each 30 ms long with a fast decay.
    std::vector<float> input(static_cast<size_t>(kRate * 2.0), 0.0f);
    for (size_t i = 0; i < input.size(); ++i)
    {
        const int inBurst = static_cast<int>(i % 6000);
        const float envelope = inBurst < 1440 ? std::exp(-static_cast<float>(inBurst) / 300.0f) : 0.0f;
        float x = 2.0f * envelope * dist(rng);
        x = hp3.processSingleSampleRaw(hp2.processSingleSampleRaw(hp1.processSingleSampleRaw(x)));
        input[i] = x;
    }

    for (float db : { -20.0f, -40.0f })
    {
        auto det = preparedDetector();
        const auto run = runDetector(det, input, dbToGain(db));
        EXPECT_TRUE(run.fires.empty()) << db;
    }
}

TEST(KickDetector, BackgroundIsTheLoudestOfTheBlocksBeforeTheTwoNewest)
{
    // A steady 60 Hz tone, then a slow fade out and a slow fade back in. The
    // background, at every sample, must be the largest envelope over the 23
    // short blocks that ended before the two newest, worked out here from the
    // envelope history by sample position alone. While the tone fades out the
    // oldest block of the window is the loudest; while it fades in, the newest
    // block still counted: both edges of the window show.
    const int block = 48;
    const int total = 48000;
    std::vector<float> input((size_t) total);
    for (int i = 0; i < total; ++i)
    {
        const double t = i / kRate;
        const double level = t < 0.4 ? 0.5 : t < 0.6 ? 0.5 - (t - 0.4) * 2.0 : t < 0.8 ? 0.1 : 0.1 + (t - 0.8) * 2.0;
        input[(size_t) i] = (float) (level * std::sin(2.0 * juce::MathConstants<double>::pi * 60.0 * t));
    }

    auto det = preparedDetector();
    std::vector<float> env, background;
    for (float x : input)
    {
        det.processSample(x, 1.0f); // a threshold nothing reaches
        env.push_back(det.env);
        background.push_back(det.background);
    }

    float expected = 0.0f;
    int mismatches = 0;
    for (int i = 0; i < total; ++i)
    {
        if ((i + 1) % block == 0)
        {
            // Block k (samples k*48 .. k*48+47) has just ended: blocks k-24 to
            // k-2 count.
            const int k = i / block;
            expected = 0.0f;
            for (int s = std::max(0, (k - 24) * block); s < (k - 1) * block; ++s)
                expected = std::max(expected, env[(size_t) s]);
        }
        if (background[(size_t) i] != expected && ++mismatches <= 5)
            ADD_FAILURE() << "sample " << i << ": background " << background[(size_t) i] << ", expected " << expected;
    }
    EXPECT_EQ(mismatches, 0);

    // The steady tone's envelope rides close to the tone's amplitude, and so
    // does its background.
    EXPECT_NEAR(background[(size_t) (0.35 * kRate)], 0.5f, 0.03f);
    EXPECT_NEAR(background[(size_t) (0.75 * kRate)], 0.1f, 0.01f);
}

TEST(KickDetector, NonFiniteSideChainDoesNotStickAfterTheChunkReset)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        auto det = preparedDetector();
        for (int i = 0; i < 100; ++i)
            det.processSample(i == 50 ? bad : 0.0f, 0.1f);
        det.resetNonFiniteState();
        EXPECT_TRUE(std::isfinite(det.s1) && std::isfinite(det.s2) && std::isfinite(det.env) && std::isfinite(det.peak)
                    && std::isfinite(det.blockPeak) && std::isfinite(det.background));
        for (float p : det.blockPeaks)
            EXPECT_TRUE(std::isfinite(p));

        // Let the refractory time pass and the detector re-arm, then a kick fires.
        std::vector<float> input(static_cast<size_t>(kRate * 0.5), 0.0f);
        addKick(input, 9600, 0.9f, 0.05);
        const auto run = runDetector(det, input, 0.1f);
        EXPECT_EQ(run.fires.size(), 1u) << bad;
    }
}

TEST(KickDetector, SkippingSilenceAtRestEqualsFeedingZeros)
{
    struct Start
    {
        bool armed;
        int sinceTrigger;
        int blockCounter;
        int ringPos;
        float peak;
    };
    const Start starts[] = { { true, KickDetector::counterCeiling, 0, 0, 0.0f },
                             { false, 100, 17, 24, 0.3f },
                             { false, 1679, 47, 3, 0.0f },
                             { true, KickDetector::counterCeiling - 5, 5, 12, 0.0f } };
    for (const auto& s : starts)
        for (int n : { 1, 30, 31, 48, 1000, 1581, 5000 })
            for (float thr : { 0.001f, 0.1f, 1.0f })
            {
                auto fed = preparedDetector();
                fed.armed = s.armed;
                fed.samplesSinceTrigger = s.sinceTrigger;
                fed.blockCounter = s.blockCounter;
                fed.ringPos = s.ringPos;
                fed.peak = s.peak;
                auto skipped = fed;
                ASSERT_TRUE(skipped.isAtRest());

                for (int i = 0; i < n; ++i)
                    ASSERT_FALSE(fed.processSample(0.0f, thr));
                skipped.skipSilence(n, thr);

                const auto where = ::testing::Message() << "start " << s.sinceTrigger << " n " << n << " thr " << thr;
                EXPECT_EQ(skipped.armed, fed.armed) << where;
                EXPECT_EQ(skipped.samplesSinceTrigger, fed.samplesSinceTrigger) << where;
                EXPECT_EQ(skipped.blockCounter, fed.blockCounter) << where;
                EXPECT_EQ(skipped.ringPos, fed.ringPos) << where;
                EXPECT_EQ(skipped.peak, fed.peak) << where;
                EXPECT_TRUE(fed.isAtRest()) << where;

                // The engine's chunk call with a side-chain that is there but
                // silent (signed zeros, and a stereo pair whose mean is zero)
                // ends exactly where feeding the zeros ends, firing nothing.
                for (int channels : { 1, 2 })
                {
                    std::vector<float> left((size_t) n, 0.0f), right((size_t) n, 0.0f);
                    for (int i = 0; i < n; i += 3)
                    {
                        left[(size_t) i] = channels == 2 ? 0.25f : -0.0f;
                        right[(size_t) i] = channels == 2 ? -0.25f : 0.0f;
                    }
                    const float* sidechain[2] = { left.data(), right.data() };
                    std::vector<int32_t> fires((size_t) n);

                    auto engine = std::make_unique<PumpEngine>();
                    engine->detector = skipped;
                    engine->detector.armed = s.armed;
                    engine->detector.samplesSinceTrigger = s.sinceTrigger;
                    engine->detector.blockCounter = s.blockCounter;
                    engine->detector.ringPos = s.ringPos;
                    engine->detector.peak = s.peak;
                    EXPECT_EQ(engine->runDetector(sidechain, channels, n, thr, fires.data()), 0) << where;

                    const auto& d = engine->detector;
                    const auto also = ::testing::Message() << where << " channels " << channels;
                    EXPECT_EQ(d.armed, fed.armed) << also;
                    EXPECT_EQ(d.samplesSinceTrigger, fed.samplesSinceTrigger) << also;
                    EXPECT_EQ(d.blockCounter, fed.blockCounter) << also;
                    EXPECT_EQ(d.ringPos, fed.ringPos) << also;
                    EXPECT_EQ(d.peak, fed.peak) << also;
                    EXPECT_TRUE(d.isAtRest()) << also;
                }
            }

    // Anything still ringing is not at rest.
    auto det = preparedDetector();
    det.processSample(0.5f, 0.1f);
    EXPECT_FALSE(det.isAtRest());
}
