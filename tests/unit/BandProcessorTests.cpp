// processBlock around the band splitter and the side-chain detector: the band
// change and its crossfade, the plain path of the settled whole-signal mix, the
// crossover glide, AUDIO-mode kicks, and recovery from non-finite input.

#include "engine/UvoAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
class BandProcessor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        proc->prepareToPlay(48000.0, 512);
        *proc->amountParam = 0.0f; // gain 1: only the band path shapes the output
    }

    // Main channels hold a 1 kHz sine, the side-chain channels (2 and 3) silence.
    juce::AudioBuffer<float> block(int n)
    {
        juce::AudioBuffer<float> b(4, n);
        b.clear();
        for (int i = 0; i < n; ++i)
        {
            const float x =
                0.5f * (float) std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) (done + i) / 48000.0);
            b.setSample(0, i, x);
            b.setSample(1, i, x);
        }
        done += n;
        return b;
    }

    void run(juce::AudioBuffer<float>& b)
    {
        juce::MidiBuffer midi;
        proc->processBlock(b, midi);
    }

    void runSamples(int n)
    {
        for (int left = n; left > 0; left -= 512)
        {
            auto b = block(std::min(512, left));
            run(b);
        }
    }

    void setStatesTo(float v)
    {
        for (int ch = 0; ch < 2; ++ch)
            proc->splitter.stage1BandState[ch] = proc->splitter.stage1LowState[ch] =
                proc->splitter.stage2BandState[ch] = proc->splitter.stage2LowState[ch] = v;
    }

    bool statesAre(float v) const
    {
        for (int ch = 0; ch < 2; ++ch)
            if (proc->splitter.stage1BandState[ch] != v || proc->splitter.stage1LowState[ch] != v
                || proc->splitter.stage2BandState[ch] != v || proc->splitter.stage2LowState[ch] != v)
                return false;
        return true;
    }

    std::unique_ptr<UvoAudioProcessor> proc = std::make_unique<UvoAudioProcessor>();
    int done = 0;
};
} // namespace

TEST_F(BandProcessor, SettledFullSignalRunsNoFilter)
{
    setStatesTo(0.125f);
    auto b = block(3000);
    juce::AudioBuffer<float> input(b);
    run(b);
    EXPECT_TRUE(statesAre(0.125f));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ(b.getSample(ch, i), input.getSample(ch, i));
}

TEST_F(BandProcessor, ChoosingABandCrossfadesOverFortyMilliseconds)
{
    setStatesTo(0.125f);
    *proc->bandParam = 1.0f;
    auto b = block(512);
    run(b);
    EXPECT_EQ(proc->currentBand, 1);
    EXPECT_EQ(proc->bandRampSamplesLeft, 1920 - 512);
    EXPECT_NEAR(proc->bandWeights[1], 512.0f / 1920.0f, 1e-5f);
    EXPECT_FALSE(statesAre(0.125f)); // cleared at the change, then run

    runSamples(1920 - 512);
    EXPECT_EQ(proc->bandRampSamplesLeft, 0);
    EXPECT_EQ(proc->bandWeights[0], 0.0f);
    EXPECT_EQ(proc->bandWeights[1], 1.0f);
    EXPECT_EQ(proc->bandWeights[2], 0.0f);

    // "Graves" settled at gain 1: the output is the all-pass of the input, not the input.
    auto settled = block(512);
    juce::AudioBuffer<float> input(settled);
    run(settled);
    float largestDifference = 0.0f;
    for (int i = 0; i < 512; ++i)
        largestDifference = std::max(largestDifference, std::abs(settled.getSample(0, i) - input.getSample(0, i)));
    EXPECT_GT(largestDifference, 0.01f);
}

TEST_F(BandProcessor, BackToFullMidwayThenThePlainPath)
{
    *proc->bandParam = 2.0f;
    runSamples(1024);
    ASSERT_EQ(proc->bandRampSamplesLeft, 1920 - 1024);

    *proc->bandParam = 0.0f;
    auto b = block(512);
    run(b);
    EXPECT_EQ(proc->currentBand, 0);
    EXPECT_EQ(proc->bandRampSamplesLeft, 1920 - 512); // a new full-length crossfade

    runSamples(1920 - 512);
    EXPECT_EQ(proc->bandRampSamplesLeft, 0);
    EXPECT_EQ(proc->bandWeights[0], 1.0f);

    // From here on the filters rest.
    setStatesTo(0.25f);
    runSamples(2048);
    EXPECT_TRUE(statesAre(0.25f));
}

TEST_F(BandProcessor, CrossoverWaitsWhileFullIsSettledThenGlides)
{
    *proc->crossoverParam = 2000.0f;
    runSamples(4800);
    EXPECT_EQ(proc->smoothedCrossover, 150.0f);
    EXPECT_EQ(proc->splitter.cutoff, 150.0f);

    *proc->bandParam = 1.0f;
    auto b = block(16);
    run(b);
    const float firstStep = std::exp(std::log(2000.0f / 150.0f) * proc->crossoverGlideCoef) * 150.0f;
    EXPECT_FLOAT_EQ(proc->smoothedCrossover, firstStep);

    runSamples(48000);
    EXPECT_EQ(proc->smoothedCrossover, 2000.0f);
    EXPECT_EQ(proc->splitter.cutoff, 2000.0f);
}

TEST_F(BandProcessor, PrepareSetsTheBandAtOnce)
{
    *proc->bandParam = 1.0f;
    *proc->crossoverParam = 400.0f;
    proc->prepareToPlay(44100.0, 256);
    EXPECT_EQ(proc->currentBand, 1);
    EXPECT_EQ(proc->bandWeights[1], 1.0f);
    EXPECT_EQ(proc->bandRampSamplesLeft, 0);
    EXPECT_EQ(proc->bandRampLength, 1764);
    EXPECT_NEAR(proc->crossoverGlideCoef, 0.0120209f, 1e-6f);
    EXPECT_EQ(proc->smoothedCrossover, 400.0f);
    EXPECT_EQ(proc->splitter.cutoff, 400.0f);
    EXPECT_EQ(proc->splitter.sampleRate, 44100.0);
    EXPECT_EQ(proc->engine.detector.minIntervalSamples, 1544);
}

TEST_F(BandProcessor, NonFiniteInputDoesNotStickInTheFiltersOrTheDetector)
{
    *proc->bandParam = 1.0f;
    *proc->triggerParam = 2.0f; // AUDIO
    runSamples(4096);

    auto b = block(512);
    b.setSample(0, 100, std::numeric_limits<float>::quiet_NaN());
    b.setSample(2, 200, std::numeric_limits<float>::infinity());
    run(b);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_TRUE(std::isfinite(proc->splitter.stage1BandState[ch])
                    && std::isfinite(proc->splitter.stage2LowState[ch]));
    EXPECT_TRUE(std::isfinite(proc->engine.detector.env));
    EXPECT_TRUE(std::isfinite(proc->engine.detector.s1));

    // The next blocks are clean again, and a kick still triggers the curve.
    runSamples(4800);
    auto after = block(512);
    run(after);
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE(std::isfinite(after.getSample(0, i))) << i;

    const int before = proc->engine.triggerCount.load();
    auto kick = block(4800);
    for (int i = 0; i < 4800; ++i)
    {
        const float k = 0.9f * std::exp(-(float) i / 2400.0f)
                        * (float) std::sin(2.0 * juce::MathConstants<double>::pi * 55.0 * i / 48000.0);
        kick.setSample(2, i, k);
        kick.setSample(3, i, k);
    }
    run(kick);
    EXPECT_EQ(proc->engine.triggerCount.load(), before + 1);
}

TEST_F(BandProcessor, AudioModeRestartsTheCurveAtEachKick)
{
    *proc->triggerParam = 2.0f;
    *proc->amountParam = 100.0f;
    *proc->curveParam = 6.0f; // Gate: a full dip for the first 45 % of the cycle
    *proc->rateParam = 0.0f;  // 1/16: 6000 samples at 120 BPM

    // Kicks at samples 10000 and 30000, on one side-chain channel only (mono mean halves it).
    const int total = 48000;
    std::vector<float> out;
    for (int start = 0; start < total; start += 480)
    {
        juce::AudioBuffer<float> b(4, 480);
        b.clear();
        for (int i = 0; i < 480; ++i)
        {
            b.setSample(0, i, 1.0f);
            b.setSample(1, i, 1.0f);
            for (int k : { 10000, 30000 })
            {
                const int t = start + i - k;
                if (t >= 0 && t < 12000)
                    b.addSample(2, i,
                                1.6f * std::exp(-(float) t / 2400.0f)
                                    * (float) std::sin(2.0 * juce::MathConstants<double>::pi * 55.0 * t / 48000.0));
            }
        }
        run(b);
        for (int i = 0; i < 480; ++i)
            out.push_back(b.getSample(0, i));
    }

    EXPECT_EQ(proc->engine.triggerCount.load(), 2);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(out[(size_t) i], 1.0f) << i;
    EXPECT_EQ(out[10000 + 1000], 0.0f);
    EXPECT_GT(out[10000 + 12000], 0.999f);
    EXPECT_EQ(out[30000 + 1000], 0.0f);
}

TEST(BandProcessorMono, MonoOutputFiltersItsOneChannelAndLeavesTheSidechainAlone)
{
    UvoAudioProcessor proc;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::mono());
    layout.inputBuses.add(juce::AudioChannelSet::stereo());
    layout.outputBuses.add(juce::AudioChannelSet::mono());
    ASSERT_TRUE(proc.setBusesLayout(layout));
    proc.prepareToPlay(48000.0, 512);
    *proc.amountParam = 0.0f;
    *proc.bandParam = 2.0f;

    juce::AudioBuffer<float> b(3, 4096);
    for (int i = 0; i < 4096; ++i)
    {
        const float x = 0.5f * (float) std::sin(0.05 * i);
        b.setSample(0, i, x);
        b.setSample(1, i, 0.25f * x);
        b.setSample(2, i, -0.25f * x);
    }
    const juce::AudioBuffer<float> input(b);
    juce::MidiBuffer midi;
    proc.processBlock(b, midi);

    for (int ch = 1; ch < 3; ++ch)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ(b.getSample(ch, i), input.getSample(ch, i)) << ch << " " << i;
    EXPECT_NE(b.getSample(0, 4000), input.getSample(0, 4000));
    EXPECT_EQ(proc.splitter.stage1LowState[1], 0.0f); // the second channel's filter never ran
}
