// processBlock around the band splitter and the side-chain detector: the band
// change and its crossfade, the plain path of the settled whole-signal mix, the
// crossover glide, AUDIO-mode kicks, and recovery from non-finite input.
//
// Where the band path's exact output matters, the processor is compared with
// a BandSplitter driven the way the processor must drive it; the splitter's
// own arithmetic is tested on its own.

#include "engine/UvoAudioProcessor.h"
#include "tests/common/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// A splitter driven block by block as the processor drives it at gain 1: the
// band read once per block, the crossover target held for the block, chunks of
// at most 1024 samples, the band path only while it is needed.
struct ReferenceSplit
{
    BandSplitter splitter;

    ReferenceSplit(double rate, int band, float crossover)
    {
        splitter.prepare(rate);
        splitter.settle(band, crossover);
    }

    void run(juce::AudioBuffer<float>& b, int band, float crossover)
    {
        splitter.changeBand(band);
        const int n = b.getNumSamples();
        const std::vector<float> ones(1024, 1.0f);
        for (int start = 0; start < n; start += 1024)
        {
            const int length = std::min(1024, n - start);
            if (splitter.needsBandPath())
                splitter.processBandPath(b.getWritePointer(0, start), b.getWritePointer(1, start), ones.data(), length,
                                         crossover);
        }
    }
};

class BandProcessor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        proc->prepareToPlay(48000.0, 512);
        set(ParamIds::amount, 0.0f); // gain 1: only the band path shapes the output
    }

    void set(const char* id, float value) { setRawParameter(*proc, id, value); }

    // Main channels hold a 1 kHz sine, the side-chain channels (2 and 3) silence.
    juce::AudioBuffer<float> block(int n, float level = 0.5f)
    {
        juce::AudioBuffer<float> b(4, n);
        b.clear();
        for (int i = 0; i < n; ++i)
        {
            const float x =
                level
                * (float) std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) (done + i) / 48000.0);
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

    void runSamples(int n, float level = 0.5f)
    {
        for (int left = n; left > 0; left -= 512)
        {
            auto b = block(std::min(512, left), level);
            run(b);
        }
    }

    // Runs n samples through the processor and the reference in blocks of 512
    // and returns the largest difference between their main outputs.
    float largestDifferenceFromReference(ReferenceSplit& reference, int n, int band, float crossover)
    {
        float largest = 0.0f;
        for (int left = n; left > 0; left -= 512)
        {
            auto b = block(std::min(512, left));
            juce::AudioBuffer<float> expected(b);
            run(b);
            reference.run(expected, band, crossover);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < b.getNumSamples(); ++i)
                    largest = std::max(largest, std::abs(b.getSample(ch, i) - expected.getSample(ch, i)));
        }
        return largest;
    }

    static float largestDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float largest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = std::max(largest, std::abs(a.getSample(ch, i) - b.getSample(ch, i)));
        return largest;
    }

    std::unique_ptr<UvoAudioProcessor> proc = std::make_unique<UvoAudioProcessor>();
    int done = 0;
};
} // namespace

TEST_F(BandProcessor, SettledFullSignalPassesTheInputUntouched)
{
    auto b = block(3000);
    juce::AudioBuffer<float> input(b);
    run(b);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ(b.getSample(ch, i), input.getSample(ch, i));
}

TEST_F(BandProcessor, ChoosingABandCrossfadesOverFortyMilliseconds)
{
    ReferenceSplit reference(48000.0, 0, 150.0f);
    set(ParamIds::band, 1.0f);
    EXPECT_EQ(largestDifferenceFromReference(reference, 1920 + 512, 1, 150.0f), 0.0f);
    EXPECT_EQ(reference.splitter.getRampSamplesLeft(), 0);
    EXPECT_EQ(reference.splitter.getWeight(1), 1.0f);

    // "Graves" settled at gain 1: the output is the all-pass of the input, not the input.
    auto settled = block(512);
    juce::AudioBuffer<float> input(settled);
    run(settled);
    EXPECT_GT(largestDifference(settled, input), 0.01f);
}

// The filters do not run while the whole signal plays, so the states they
// were left with when it settled are stale: choosing a band again must start
// them from rest, or the old signal rings out into silence.
TEST_F(BandProcessor, FilterStatesAreClearedAtTheChangeFromTheWholeSignal)
{
    set(ParamIds::band, 1.0f);
    runSamples(4096, 0.9f);
    set(ParamIds::band, 0.0f);
    runSamples(2048, 0.9f); // back to the whole signal; the crossfade has ended on a loud block
    runSamples(1024, 0.0f);

    set(ParamIds::band, 1.0f);
    auto silence = block(2048, 0.0f);
    run(silence);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ(silence.getSample(ch, i), 0.0f) << ch << " " << i;
}

TEST_F(BandProcessor, BackToFullMidwayThenThePlainPath)
{
    ReferenceSplit reference(48000.0, 0, 150.0f);
    set(ParamIds::band, 2.0f);
    ASSERT_EQ(largestDifferenceFromReference(reference, 1024, 2, 150.0f), 0.0f);

    // A new full-length crossfade back from the weights reached.
    set(ParamIds::band, 0.0f);
    EXPECT_EQ(largestDifferenceFromReference(reference, 1920, 0, 150.0f), 0.0f);
    EXPECT_EQ(reference.splitter.getRampSamplesLeft(), 0);

    // From here on the input passes untouched.
    auto b = block(2048);
    juce::AudioBuffer<float> input(b);
    run(b);
    EXPECT_EQ(largestDifference(b, input), 0.0f);
}

TEST_F(BandProcessor, CrossoverWaitsWhileFullIsSettledThenGlides)
{
    // The glide starts from the crossover of the prepare, not from the target
    // that was set while the whole signal played.
    ReferenceSplit reference(48000.0, 0, 150.0f);
    set(ParamIds::crossover, 2000.0f);
    runSamples(4800);

    set(ParamIds::band, 1.0f);
    EXPECT_EQ(largestDifferenceFromReference(reference, 48000, 1, 2000.0f), 0.0f);
    EXPECT_EQ(reference.splitter.getSmoothedCrossover(), 2000.0f);
}

TEST_F(BandProcessor, PrepareSetsTheBandAndTheCrossoverAtOnce)
{
    set(ParamIds::band, 1.0f);
    set(ParamIds::crossover, 400.0f);
    proc->prepareToPlay(44100.0, 256);

    // No crossfade and no glide: the settled "Graves" mix at 400 Hz from the
    // first sample.
    ReferenceSplit reference(44100.0, 1, 400.0f);
    EXPECT_EQ(largestDifferenceFromReference(reference, 4096, 1, 400.0f), 0.0f);
    EXPECT_EQ(reference.splitter.getRampSamplesLeft(), 0);
}

// A host may hand prepare a rate that is not one: the processor then runs at
// 48 kHz, the crossfade and the glide included.
TEST(BandProcessorPrepare, UnusableRatesRunAsFortyEightKilohertz)
{
    const auto bandChange = [](double rate)
    {
        UvoAudioProcessor proc;
        proc.prepareToPlay(rate, 512);
        setRawParameter(proc, ParamIds::amount, 0.0f);
        setRawParameter(proc, ParamIds::band, 2.0f);
        setRawParameter(proc, ParamIds::crossover, 900.0f);
        juce::AudioBuffer<float> b(4, 4096);
        b.clear();
        for (int i = 0; i < 4096; ++i)
            b.setSample(0, i, (float) std::sin(0.05 * i));
        juce::MidiBuffer midi;
        proc.processBlock(b, midi);
        return std::vector<float>(b.getReadPointer(0), b.getReadPointer(0) + 4096);
    };

    const auto at48 = bandChange(48000.0);
    EXPECT_NE(bandChange(44100.0), at48);
    for (double bad : { 0.0, -5.0, std::numeric_limits<double>::infinity(), std::nan(""), 1.0e12 })
        EXPECT_EQ(bandChange(bad), at48) << bad;
}

TEST_F(BandProcessor, NonFiniteInputDoesNotStickInTheFiltersOrTheDetector)
{
    set(ParamIds::band, 1.0f);
    set(ParamIds::trigger, 2.0f); // AUDIO
    runSamples(4096);

    auto b = block(512);
    b.setSample(0, 100, std::numeric_limits<float>::quiet_NaN());
    b.setSample(2, 200, std::numeric_limits<float>::infinity());
    run(b);

    // The next blocks are clean again, and a kick still triggers the curve.
    runSamples(4800);
    auto after = block(512);
    run(after);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE(std::isfinite(after.getSample(ch, i))) << ch << " " << i;

    const int before = proc->readTriggerCount();
    auto kick = block(4800);
    for (int i = 0; i < 4800; ++i)
    {
        const float k = 0.9f * std::exp(-(float) i / 2400.0f)
                        * (float) std::sin(2.0 * juce::MathConstants<double>::pi * 55.0 * i / 48000.0);
        kick.setSample(2, i, k);
        kick.setSample(3, i, k);
    }
    run(kick);
    EXPECT_EQ(proc->readTriggerCount(), before + 1);
}

TEST_F(BandProcessor, AudioModeRestartsTheCurveAtEachKick)
{
    set(ParamIds::trigger, 2.0f);
    set(ParamIds::amount, 100.0f);
    set(ParamIds::curve, 6.0f); // Gate: a full dip for the first 45 % of the cycle
    set(ParamIds::rate, 0.0f);  // 1/16: 6000 samples at 120 BPM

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

    EXPECT_EQ(proc->readTriggerCount(), 2);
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
    setRawParameter(proc, ParamIds::amount, 0.0f);
    setRawParameter(proc, ParamIds::band, 2.0f);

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
}
