/*
 * Drives PumpEngine through a simulated host and checks the per-sample gain it writes. The tests
 * cover the SYNC grid, free running while stopped, MIDI and audio triggering, parameter ramps and
 * gain slew, table smoothing, chunking and display values, and absurd host or parameter values.
 * EngineRig holds an engine, a play head with a steady tempo, a parameter snapshot and a custom
 * table. Its run method cuts a length into host blocks, turns absolute note-on positions into
 * block offsets, builds a PumpBlockInput from the play head and advances the head by each block. A
 * Trace always keeps the gains but records phase and trigger count only for one-sample blocks, so
 * tests that read per-sample phase run with block size 1. GridReference restates the grid formulas
 * sample by sample so the engine can be matched to the bit.
 */
#include "engine/PumpEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// At 120 BPM a quarter note lasts 24000 samples at this rate, which most of the numbers below
// build on.
constexpr double fs = 48000.0;

// A play head that tells the engine what a host would: the position of the
// block's first sample on a steady tempo, and the last bar start.
struct TestPlayHead final : juce::AudioPlayHead
{
    double bpm = 120.0;
    double startPpq = 0.0;
    bool playing = true;
    bool givePosition = true;
    bool giveBarStart = true;
    int numerator = 4;
    int denominator = 4;
    int64_t samplePos = 0;

    double barLength() const { return numerator * 4.0 / denominator; }
    // Quarter notes advance by bpm / 60 per second: at 120 BPM, sample 24000 lies one quarter note
    // after startPpq.
    double ppqAt(int64_t pos) const { return startPpq + (double) pos * bpm / (60.0 * fs); }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying(playing);
        info.setBpm(bpm);
        info.setTimeSignature(TimeSignature { numerator, denominator });
        // With givePosition false the host reports tempo and play state but no position, which
        // sends the engine into free running at that tempo.
        if (givePosition)
        {
            const double ppq = ppqAt(samplePos);
            info.setPpqPosition(ppq);
            if (giveBarStart)
                info.setPpqPositionOfLastBarStart(std::floor(ppq / barLength()) * barLength());
        }
        return info;
    }
};

// Per-sample record of a run.
struct Trace
{
    std::vector<float> gains;
    std::vector<double> phases;  // filled only for one-sample blocks
    std::vector<int32_t> counts; // trigger counter after each sample (one-sample blocks)

    // Turns the cumulative trigger counter into the sample indices at which it rose; a rise of two
    // on one sample pushes that index twice. Meaningful only when counts holds one entry per
    // sample.
    std::vector<int64_t> triggerSamples() const
    {
        std::vector<int64_t> at;
        for (size_t i = 0; i < counts.size(); ++i)
        {
            const int32_t before = i == 0 ? 0 : counts[i - 1];
            for (int32_t k = before; k < counts[i]; ++k)
                at.push_back((int64_t) i);
        }
        return at;
    }
};

struct EngineRig
{
    PumpEngine engine;
    TestPlayHead head;
    ParamSnapshot params;
    VersionedTable custom;
    std::vector<int64_t> noteOns; // absolute sample positions, sorted
    // Baseline subtracted from the counter so that counts start at zero for each run(total) call;
    // the continuing run(trace, ...) overload keeps the earlier baseline.
    int32_t countAtStart = 0;

    EngineRig()
    {
        engine.prepare(fs);
        // With amount 1 a table depth d maps to a target gain of 1 - d, which the expected gains
        // below rely on.
        params.amount = 1.0f;
    }

    // Runs total samples in blocks of blockSize, appending to the trace.
    void run(Trace& trace, int64_t total, int blockSize)
    {
        std::vector<float> gains((size_t) blockSize);
        std::vector<int32_t> offsets;
        const bool perSample = blockSize == 1;

        for (int64_t done = 0; done < total;)
        {
            // The last block may be shorter than blockSize.
            const int n = (int) std::min<int64_t>(blockSize, total - done);
            offsets.clear();
            // Note-ons inside [samplePos, samplePos + n) become offsets from the block start;
            // repeated positions stay repeated.
            for (auto pos : noteOns)
                if (pos >= head.samplePos && pos < head.samplePos + n)
                    offsets.push_back((int32_t) (pos - head.samplePos));

            PumpBlockInput in;
            in.params = params;
            in.customTable = &custom;
            if (auto info = head.getPosition())
                in.transport = PumpTransport::fromPositionInfo(*info);
            in.noteOnOffsets = offsets.data();
            in.numNoteOns = (int32_t) offsets.size();

            engine.process(in, n, gains.data());
            trace.gains.insert(trace.gains.end(), gains.begin(), gains.begin() + n);
            // Phase and counter are read after the block, so they are per-sample values only when
            // the block is one sample long.
            if (perSample)
            {
                trace.phases.push_back(engine.phase);
                trace.counts.push_back(engine.triggerCount.load() - countAtStart);
            }

            // Advancing the head keeps the reported position continuous from one block to the
            // next.
            head.samplePos += n;
            done += n;
        }
    }

    Trace run(int64_t total, int blockSize = 1)
    {
        Trace t;
        countAtStart = engine.triggerCount.load();
        run(t, total, blockSize);
        return t;
    }
};

// The engine notices edits of the custom table through the version number; the smoothing test
// bumps only the version and expects a fresh smoothed copy.
void fillCustom(VersionedTable& t, float depth, int version)
{
    t.table.fill(depth);
    t.version = version;
}

// Index of the first sample at which the gain leaves 1, or -1.
int64_t firstDip(const std::vector<float>& gains, int64_t from = 0)
{
    for (auto i = (size_t) from; i < gains.size(); ++i)
        if (gains[i] < 1.0f)
            return (int64_t) i;
    return -1;
}
} // namespace

//==============================================================================
TEST(PumpEnginePrepare, RateDependentConstants)
{
    PumpEngine e;
    e.prepare(48000.0);
    // A gain step of 1/48 per sample lets a full swing take 48 samples, or 1 ms at 48 kHz.
    // holdDecay matches exp(-1/720), and rampLength is 30 ms: 1440 samples here and 1323 at 44.1
    // kHz.
    EXPECT_FLOAT_EQ(e.maxGainStep, 1.0f / 48.0f);
    EXPECT_NEAR(e.holdDecay, 0.998612f, 1e-6f);
    EXPECT_EQ(e.rampLength, 1440);

    e.prepare(44100.0);
    EXPECT_EQ(e.rampLength, 1323);

    // Zero, negative, non-finite, tiny and huge rates all fall back to 48 kHz with its constants.
    for (double bad : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        1e-300, 0.5, 1e9, 1e300 })
    {
        e.prepare(bad);
        EXPECT_EQ(e.sampleRate, 48000.0);
        EXPECT_EQ(e.rampLength, 1440);
    }
}

//==============================================================================
// SYNC on the host grid: where the steps start, for a table of grid settings.
struct SyncCase
{
    const char* name;
    int numerator, denominator;
    // Index into the step lengths in quarter notes {0.25, 0.5, 2/3, 0.75, 1, 2, one bar}: 4 is a
    // quarter note, 3 a dotted eighth, 2 a quarter triplet and 6 a whole bar, as restated in
    // GridReference.
    int rate;
    float nudgeMs;
    std::vector<int64_t> expectedTriggers; // samples at which the counter rises
    int64_t length;
};

class PumpEngineSyncGrid : public ::testing::TestWithParam<SyncCase>
{
};

TEST_P(PumpEngineSyncGrid, StepsStartOnTheirSample)
{
    const auto& c = GetParam();
    EngineRig rig;
    rig.head.numerator = c.numerator;
    rig.head.denominator = c.denominator;
    rig.params.rate = c.rate;
    rig.params.nudgeMs = c.nudgeMs;
    rig.params.trigger = (int) TriggerMode::sync;

    // The default block size of one sample gives a phase and a count for every sample.
    const auto trace = rig.run(c.length);
    EXPECT_EQ(trace.triggerSamples(), c.expectedTriggers);

    // The phase restarts exactly at each counted step.
    for (auto at : c.expectedTriggers)
        EXPECT_LT(trace.phases[(size_t) at], 1.0 / 24000.0) << c.name << " at " << at;
}

// A step counts only when the position enters it within one sample of its start, so sample 0 of
// the nudged cases, which lands mid-step, is not counted. The short last step of a dotted-eighth
// bar (3.75 to 4) and of a 7/8 bar (3 to 3.5) is cut off by the next bar line.
INSTANTIATE_TEST_SUITE_P(
    Cases, PumpEngineSyncGrid,
    ::testing::Values(
        SyncCase { "quarter", 4, 4, 4, 0.0f, { 0, 24000, 48000, 72000, 96000 }, 100000 },
        // +10 ms: every step 480 samples after its beat; sample 0 sits in the bar before.
        SyncCase { "nudge", 4, 4, 4, 10.0f, { 480, 24480, 48480, 72480 }, 96000 },
        SyncCase { "nudgeEarly", 4, 4, 4, -10.0f, { 23520, 47520, 71520, 95520 }, 96000 },
        // 1/8 dotted: steps 0, 0.75, 1.5, 2.25, 3, 3.75, then the next bar.
        SyncCase { "dottedEighth", 4, 4, 3, 0.0f, { 0, 18000, 36000, 54000, 72000, 90000, 96000 }, 100000 },
        // 1/4 triplet: six steps per bar, never a seventh.
        SyncCase { "quarterTriplet", 4, 4, 2, 0.0f, { 0, 16000, 32000, 48000, 64000, 80000, 96000 }, 100000 },
        // 7/8 at 1/4: four steps, the last half a quarter note, then the next bar.
        SyncCase { "sevenEight", 7, 8, 4, 0.0f, { 0, 24000, 48000, 72000, 84000, 108000 }, 110000 },
        // 3/4 at one bar: one cycle per bar.
        SyncCase { "threeFourBar", 3, 4, 6, 0.0f, { 0, 72000, 144000 }, 150000 }),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PumpEngineSync, PhaseAtTheStartAndItsGrowth)
{
    EngineRig rig;
    const auto t = rig.run(3);
    // The grid adds 1e-7 quarter note to every position, so a step of one quarter note starts at
    // phase 1e-7 instead of 0.
    EXPECT_NEAR(t.phases[0], 1e-7, 1e-12);
    EXPECT_NEAR(t.phases[1] - t.phases[0], 1.0 / 24000.0, 1e-12);
    EXPECT_NEAR(t.phases[2] - t.phases[1], 1.0 / 24000.0, 1e-12);
}

TEST(PumpEngineSync, NudgeBeforeTheFirstStepPlaysTheBarBefore)
{
    EngineRig rig;
    // 10 ms at 120 BPM is 0.02 quarter note, so sample 0 sits at -0.02 + 1e-7: bar -1, remainder
    // 3.98, step 3, within 0.98.
    rig.params.nudgeMs = 10.0f;
    const auto t = rig.run(1);
    // Position -0.02 quarter note: bar -1, step 3, within 0.98.
    EXPECT_NEAR(t.phases[0], 0.98, 1e-6);
}

TEST(PumpEngineSync, EnteringInMidStepCountsOnlyTheNextStep)
{
    EngineRig rig;
    // Position 17.5 is half-way through the beat at 17; the next beat at 18 comes 0.5 quarter
    // note, or 12000 samples, later.
    rig.head.startPpq = 17.5; // bar start reported at 16
    const auto t = rig.run(12001);
    EXPECT_NEAR(t.phases[0], 0.5, 1e-6);
    // Not the step it entered in; the next beat (ppq 18) once, on its sample.
    EXPECT_EQ(t.triggerSamples(), std::vector<int64_t> { 12000 });
}

TEST(PumpEngineSync, DottedEighthLastStepOnlyReachesAThird)
{
    EngineRig rig;
    rig.params.rate = 3;
    const auto t = rig.run(96001);
    // The last step of a dotted-eighth bar runs from 3.75 to 4, only 0.25 of its 0.75 length, so
    // the phase peaks near 1/3.
    EXPECT_NEAR(t.phases[95999], 1.0 / 3.0, 1e-4);
    EXPECT_LT(t.phases[96000], 1e-4); // the bar line restarts it
}

TEST(PumpEngineSync, StoppingContinuesFreelyAndStartingJumps)
{
    EngineRig rig;
    // 30000 samples at 120 BPM reach ppq 1.25.
    auto t = rig.run(30000); // phase 0.25 past the second beat

    const double before = t.phases.back();
    rig.head.playing = false;
    rig.run(t, 1, 1);
    // Once stopped, the phase keeps its value and grows by the same per-sample increment, without
    // snapping anywhere.
    EXPECT_NEAR(t.phases.back(), before + 1.0 / 24000.0, 1e-9); // no jump

    // Free run wraps 24000 samples later and counts each wrap.
    const int32_t countStopped = t.counts.back();
    rig.run(t, 24000, 1);
    EXPECT_EQ(t.counts.back(), countStopped + 1);

    // Start again in the middle of a beat: the phase jumps, the step is not counted.
    rig.head.playing = true;
    rig.head.startPpq = 0.0;
    // The next beat, at ppq 3, is 0.5 quarter note or 12000 samples away.
    rig.head.samplePos = 12000 + 48000; // ppq 2.5
    const int32_t countBefore = t.counts.back();
    rig.run(t, 1, 1);
    EXPECT_NEAR(t.phases.back(), 0.5, 1e-6);
    // Jumping into the middle of a step moves the phase but adds no trigger.
    EXPECT_EQ(t.counts.back(), countBefore);

    // The next beat is counted again.
    rig.run(t, 12000, 1);
    EXPECT_EQ(t.counts.back(), countBefore + 1);
}

TEST(PumpEngineSync, FreeRunWithoutPositionUsesTheEngineTempo)
{
    EngineRig rig;
    rig.head.givePosition = false;
    // Without a position the engine still takes the host tempo, which the last check confirms.
    rig.head.bpm = 60.0; // a cycle of a quarter note lasts 48000 samples
    const auto t = rig.run(100000);
    const auto at = t.triggerSamples();
    ASSERT_EQ(at.size(), 2u);
    // The free-running phase starts near 0 at sample 0 and wraps after about 48000 increments,
    // give or take one sample of rounding.
    EXPECT_NEAR((double) at[0], 47999.0, 1.0);
    EXPECT_NEAR((double) at[1], 95999.0, 1.0);
    EXPECT_EQ(rig.engine.tempoBpm, 60.0);
}

TEST(PumpEngineSync, AbsurdHostValuesNeverBreakTheGrid)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct Bad
    {
        const char* name;
        double bpm, ppq, barStart;
        bool expectGrid;
    };
    // expectGrid says whether the engine still places a grid step. Non-finite tempo falls back to
    // 120 BPM and keeps the grid, as does a NaN bar start. A non-finite or huge position, a bar
    // start far from the position and a huge tempo all leave the grid unused.
    const Bad cases[] = {
        { "nanTempo", nan, 1.5, 0.0, true },        { "infTempo", inf, 1.5, 0.0, true },
        { "nanPosition", 120, nan, 0.0, false },    { "infPosition", 120, -inf, 0.0, false },
        { "hugePosition", 120, 1e300, 0.0, false }, { "hugeBarStart", 120, 1.5, -1e200, false },
        { "nanBarStart", 120, 1.5, nan, true },     { "hugeTempo", 1e300, 1.5, 0.0, false },
    };

    for (const auto& c : cases)
    {
        PumpEngine e;
        e.prepare(fs);
        PumpBlockInput in;
        in.params.amount = 1.0f;
        in.transport.isPlaying = true;
        in.transport.hasBpm = true;
        in.transport.bpm = c.bpm;
        in.transport.hasPpq = true;
        in.transport.ppq = c.ppq;
        in.transport.hasBarStart = true;
        in.transport.barStart = c.barStart;

        // 2048 samples cover two 1024-sample chunks.
        float gains[2048];
        e.process(in, 2048, gains);
        for (float g : gains)
            ASSERT_TRUE(g >= 0.0f && g <= 1.0f) << c.name;
        // Whatever the input, gains stay in [0, 1], the phase in [0, 1) and the tempo finite above
        // 1.
        EXPECT_TRUE(e.phase >= 0.0 && e.phase < 1.0) << c.name;
        EXPECT_EQ(e.lastStepId != PumpEngine::noStep, c.expectGrid) << c.name;
        EXPECT_TRUE(std::isfinite(e.tempoBpm) && e.tempoBpm > 1.0) << c.name;
        if (!std::isfinite(c.bpm))
        {
            EXPECT_EQ(e.tempoBpm, 120.0) << c.name;
        }
    }
}

// Finite but absurd host values (time signatures, tempi, sample rates) that
// could overflow the cycle's increment, each followed by sane blocks with the
// transport stopped: the free-running cycle must come back, with a finite
// phase and a gain that moves again.
TEST(PumpEngineSync, AbsurdValuesLeaveTheFreeRunningCycleAlive)
{
    struct Bad
    {
        const char* name;
        double sampleRate, bpm;
        int numerator, denominator, rate;
        bool playing;
    };
    // Each case combines extreme tempo, bar length or sample rate with the transport stopped or
    // playing.
    const Bad cases[] = {
        { "hugeTempoTinyBar", fs, 1.7e308, 1, 2147483647, 6, false },
        { "hugeTempoTinyBarPlaying", fs, 1.7e308, 1, 2147483647, 6, true },
        { "hugeTempoSixteenths", fs, 1.7e308, 4, 4, 0, false },
        { "hugeBar", fs, 1.7e308, 2147483647, 1, 6, false },
        { "tinyBarSaneTempo", fs, 120.0, 1, 2147483647, 6, false },
        { "negativeSignature", fs, 120.0, -3, -2147483647, 6, false },
        { "tinyRate", 1e-300, 120.0, 4, 4, 4, false },
        { "tinyRateHugeTempo", 1e-300, 1.7e308, 1, 2147483647, 6, false },
        { "subHertzRate", 0.5, 1e300, 4, 4, 4, false },
        { "gigahertzRate", 1e12, 1.7e308, 1, 2147483647, 6, false },
    };

    for (const auto& c : cases)
    {
        PumpEngine e;
        e.prepare(c.sampleRate);
        // prepare must give a positive, finite step even for rates of 1e-300 or 1e12, whichever
        // rate it falls back to.
        EXPECT_TRUE(std::isfinite(e.maxGainStep) && e.maxGainStep > 0.0f) << c.name;
        EXPECT_TRUE(e.sampleRate >= 1.0 && e.sampleRate < 1e9) << c.name;

        PumpBlockInput in;
        in.params.amount = 1.0f;
        in.params.rate = c.rate;
        in.transport.isPlaying = c.playing;
        in.transport.hasBpm = true;
        in.transport.bpm = c.bpm;
        in.transport.hasPpq = true;
        in.transport.ppq = 3.0;
        in.transport.hasTimeSignature = true;
        in.transport.numerator = c.numerator;
        in.transport.denominator = c.denominator;

        float gains[512];
        // Eight blocks of absurd input; any non-finite or out-of-range value ends the case at
        // once.
        for (int b = 0; b < 8; ++b)
        {
            e.process(in, 512, gains);
            for (float g : gains)
                ASSERT_TRUE(g >= 0.0f && g <= 1.0f) << c.name;
            ASSERT_TRUE(e.phase >= 0.0 && e.phase < 1.0) << c.name;
            ASSERT_TRUE(std::isfinite(e.tempoBpm)) << c.name;
        }

        // Sane blocks, transport stopped: 120 BPM, 4/4, "1/4" (24000 samples a cycle).
        PumpBlockInput sane;
        // Transport left stopped, so the engine free-runs at 120 BPM.
        sane.params.amount = 1.0f;
        sane.params.rate = 4;
        sane.transport.hasBpm = true;
        sane.transport.bpm = 120.0;

        const int32_t countBefore = e.triggerCount.load();
        float lowest = 1.0f, highest = 0.0f;
        for (int b = 0; b < 200; ++b)
        {
            e.process(sane, 512, gains);
            for (float g : gains)
            {
                lowest = std::min(lowest, g);
                highest = std::max(highest, g);
            }
        }
        EXPECT_TRUE(std::isfinite(e.phase) && e.phase >= 0.0 && e.phase < 1.0) << c.name;
        EXPECT_EQ(e.tempoBpm, 120.0) << c.name;
        const int32_t wraps = e.triggerCount.load() - countBefore; // 102400 samples: 4.27 cycles
        // 200 blocks of 512 samples are 102400 samples, 4.27 cycles of 24000, so four or five
        // wraps depending on the phase the absurd blocks left behind.
        EXPECT_TRUE(wraps == 4 || wraps == 5) << c.name << " " << wraps;
        EXPECT_LT(lowest, 0.1f) << c.name; // the curve dips and recovers
        EXPECT_GT(highest, 0.9f) << c.name;
    }
}

TEST(PumpEngineSync, NonFiniteParametersStaySafe)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EngineRig rig;
    // NaN in every continuous parameter must still yield gains within [0, 1].
    rig.params.amount = nan;
    rig.params.tension = nan;
    rig.params.smooth = nan;
    rig.params.nudgeMs = nan;
    rig.params.thresholdDb = nan;
    const auto t = rig.run(3000, 1000);
    for (float g : t.gains)
        ASSERT_TRUE(g >= 0.0f && g <= 1.0f);
}

//==============================================================================
// The same gains whatever the host's block size.
struct BlockSizeCase
{
    const char* name;
    int trigger;
    bool playing;
    float smooth, tension;
};

class PumpEngineBlockSizes : public ::testing::TestWithParam<BlockSizeCase>
{
};

TEST_P(PumpEngineBlockSizes, GainsDoNotDependOnTheBlockSize)
{
    const auto& c = GetParam();
    std::vector<float> reference;
    int32_t referenceCount = 0;

    // The first size, one sample, is the reference. 4096 crosses several 1024-sample chunks, and
    // 1000 and 64 put block edges at many different points of the curve.
    for (int blockSize : { 1, 64, 1000, 4096 })
    {
        EngineRig rig;
        rig.params.trigger = c.trigger;
        rig.params.amount = 0.8f;
        rig.params.smooth = c.smooth;
        rig.params.tension = c.tension;
        rig.params.rate = 1;
        rig.head.playing = c.playing;
        // Includes note-ons on neighbouring samples (700, 701) and ones that fall inside long
        // blocks.
        rig.noteOns = { 5, 700, 701, 9000, 20000, 33333 };
        const auto t = rig.run(50000, blockSize);
        const int32_t count = rig.engine.triggerCount.load();

        if (reference.empty())
        {
            reference = t.gains;
            referenceCount = count;
            continue;
        }

        ASSERT_EQ(t.gains.size(), reference.size());
        EXPECT_EQ(count, referenceCount) << c.name << " block " << blockSize;
        float worst = 0.0f;
        for (size_t i = 0; i < reference.size(); ++i)
            worst = std::max(worst, std::abs(t.gains[i] - reference[i]));
        // The gains must agree within 1e-6 and the trigger counts exactly.
        EXPECT_LE(worst, 1e-6f) << c.name << " block " << blockSize;
    }
}

// Trigger values 0, 1 and 2 are used here for sync, MIDI and audio; the audio case has no
// side-chain.
INSTANTIATE_TEST_SUITE_P(Cases, PumpEngineBlockSizes,
                         ::testing::Values(BlockSizeCase { "syncGrid", 0, true, 0.0f, 0.0f },
                                           BlockSizeCase { "syncGridShaped", 0, true, 0.3f, 0.6f },
                                           BlockSizeCase { "syncFree", 0, false, 0.0f, -0.5f },
                                           BlockSizeCase { "midi", 1, true, 0.1f, 0.2f },
                                           BlockSizeCase { "audio", 2, true, 0.0f, 0.0f }),
                         [](const auto& p) { return std::string(p.param.name); });

//==============================================================================
TEST(PumpEngineMidi, NoteOnRestartsTheCurveOnItsSample)
{
    EngineRig rig;
    rig.params.trigger = (int) TriggerMode::midi;
    rig.params.curve = 6; // Gate: full dip for the first 45 %
    rig.noteOns = { 100 };
    const auto t = rig.run(256, 256);

    // Nothing moves before the note-on at sample 100, and on that sample the gain takes its first
    // 1/48 step toward the Gate's full dip.
    EXPECT_EQ(firstDip(t.gains), 100);
    EXPECT_FLOAT_EQ(t.gains[100], 1.0f - 1.0f / 48.0f);
    EXPECT_EQ(rig.engine.triggerCount.load(), 1);
}

TEST(PumpEngineMidi, NoteOnsOnOneSampleMakeOneTrigger)
{
    EngineRig rig;
    rig.params.trigger = (int) TriggerMode::midi;
    // Three note-ons on sample 10 make a single trigger, and the one at 300 a second.
    rig.noteOns = { 10, 10, 10, 300 };
    const auto t = rig.run(512, 128);
    EXPECT_EQ(rig.engine.triggerCount.load(), 2);
    (void) t;
}

TEST(PumpEngineMidi, TheCurvePlaysOnceThenItsEndDepthDecays)
{
    EngineRig rig;
    rig.params.trigger = (int) TriggerMode::midi;
    rig.params.curve = 9; // Breath ends on a full dip
    rig.noteOns = { 0 };
    auto t = rig.run(24002);

    // 24000 samples of curve at 120 BPM, rate 1/4 (one more if the phase sum lands just short of 1).
    EXPECT_GE(t.phases[23998], 0.0);
    // Phase -1 marks an idle engine once the curve has played.
    EXPECT_EQ(t.phases[24001], -1.0);

    const float h0 = rig.engine.holdValue;
    // The Breath table ends at depth 1, so the held value starts close to 1 and then shrinks by
    // holdDecay on every sample.
    EXPECT_GT(h0, 0.99f);
    rig.run(t, 1, 1);
    EXPECT_FLOAT_EQ(rig.engine.holdValue, h0 * rig.engine.holdDecay);

    // exp(-n / 720) drops below 1e-6 after about 9950 samples, then it is exactly 0.
    rig.run(t, 9900, 1);
    EXPECT_GT(rig.engine.holdValue, 0.0f);
    rig.run(t, 100, 1);
    EXPECT_EQ(rig.engine.holdValue, 0.0f);
    EXPECT_FLOAT_EQ(t.gains.back(), 1.0f);
}

TEST(PumpEngineModes, SwitchingToMidiStopsTheCurveAndTheGainSlewsBack)
{
    EngineRig rig;
    rig.params.curve = 6; // Gate
    auto t = rig.run(2000, 500);
    // After 2000 samples the Gate is still inside its first 45 % of the step, so the gain is fully
    // down.
    EXPECT_EQ(t.gains.back(), 0.0f);

    rig.params.trigger = (int) TriggerMode::midi;
    rig.run(t, 100, 100);
    EXPECT_EQ(rig.engine.phase, -1.0);
    EXPECT_EQ(rig.engine.holdValue, 0.0f);
    // Leaving sync drops the curve and the held value at once, while the gain climbs back to 1 by
    // the slew limit of 1/48 per sample.
    for (int i = 0; i < 48; ++i)
        EXPECT_NEAR(t.gains[(size_t) (2000 + i)], (i + 1) / 48.0f, 1e-5f) << i;
    EXPECT_EQ(t.gains.back(), 1.0f);
}

TEST(PumpEngineModes, BackToSyncFreeRunsFromWhereItWasLeft)
{
    EngineRig rig;
    rig.head.playing = false;
    auto t = rig.run(6000, 1000);
    const double left = rig.engine.freeRunPhase;
    // 6000 free-running samples at 24000 per cycle give a quarter cycle.
    EXPECT_NEAR(left, 0.25, 1e-9);

    rig.params.trigger = (int) TriggerMode::audio;
    rig.run(t, 1000, 1000);
    // The 1000 samples of audio mode leave freeRunPhase untouched, so sync resumes one increment
    // past where it stopped.
    EXPECT_EQ(rig.engine.phase, -1.0); // AUDIO without side-chain: idle

    rig.params.trigger = (int) TriggerMode::sync;
    rig.run(t, 1, 1);
    EXPECT_NEAR(rig.engine.phase, left + 1.0 / 24000.0, 1e-9);
}

TEST(PumpEngineModes, AudioWithoutSidechainNeverTriggers)
{
    EngineRig rig;
    rig.params.trigger = (int) TriggerMode::audio;
    const auto t = rig.run(48000, 512);
    EXPECT_EQ(rig.engine.triggerCount.load(), 0);
    EXPECT_EQ(rig.engine.phase, -1.0);
    for (float g : t.gains)
        ASSERT_EQ(g, 1.0f);
}

//==============================================================================
// Ramps and slew, on a custom table of constant depth.
TEST(PumpEngineRamps, FirstBlockTakesTheAmountThenItRamps)
{
    EngineRig rig;
    rig.params.custom = true;
    // Every entry has depth 1, so the gain equals 1 - amount wherever the curve is.
    fillCustom(rig.custom, 1.0f, 7);
    rig.params.amount = 0.8f;
    auto t = rig.run(1000, 1000);
    // The first block applies the amount at once, with no ramp from a default.
    EXPECT_FLOAT_EQ(t.gains.back(), 1.0f - 0.8f);
    EXPECT_EQ(rig.engine.amountRamp.samplesLeft, 0);

    rig.params.amount = 0.2f;
    rig.run(t, 2000, 100);
    const float* g = t.gains.data() + 1000;
    // The later change from 0.8 to 0.2 ramps linearly over 1440 samples: half-way, at sample 719,
    // the amount is 0.5, and from sample 1439 on it is 0.2.
    EXPECT_NEAR(g[719], 1.0f - 0.5f, 1e-3f);
    EXPECT_LT(g[1438], 0.8f);
    EXPECT_FLOAT_EQ(g[1439], 1.0f - 0.2f);
    EXPECT_FLOAT_EQ(g[1999], 1.0f - 0.2f);
}

TEST(PumpEngineRamps, TensionRampsInFromZero)
{
    EngineRig rig;
    rig.params.custom = true;
    fillCustom(rig.custom, 0.5f, 3);
    rig.params.tension = 1.0f;
    const auto t = rig.run(2000, 256);

    // Tension starts its ramp at 0, so 100 samples in the depth 0.5 is hardly bent; after the
    // 1440-sample ramp it reaches tensionWarp(0.5, 1) = 0.5 / 4.5.
    EXPECT_NEAR(t.gains[100], 0.5f, 0.05f); // barely bent yet
    EXPECT_NEAR(t.gains[1999], 1.0f - 0.5f / 4.5f, 1e-5f);
    EXPECT_EQ(rig.engine.tensionRamp.samplesLeft, 0);
    EXPECT_EQ(rig.engine.tensionRamp.current, 1.0f);
}

TEST(PumpEngineRamps, ZeroTensionBendsNothing)
{
    EngineRig rig;
    rig.params.custom = true;
    fillCustom(rig.custom, 0.37f, 3);
    const auto t = rig.run(500, 500);
    // Exact equality: zero tension must leave the depth bit for bit unchanged.
    EXPECT_EQ(t.gains.back(), 1.0f - 0.37f);
}

TEST(PumpEngineRamps, GainFallsAFullSwingInOneMillisecond)
{
    EngineRig rig;
    rig.params.trigger = (int) TriggerMode::midi;
    rig.params.curve = 6; // Gate: a jump from no dip to a full dip
    rig.noteOns = { 0 };
    const auto t = rig.run(100, 100);
    // Each sample moves 1/48 toward the Gate's full dip: sample i holds 1 - (i + 1) / 48. Sample
    // 47 is near 0 after float rounding, and from sample 48 on it is exactly 0.
    for (int i = 0; i < 47; ++i)
        EXPECT_NEAR(t.gains[(size_t) i], 1.0f - (i + 1) / 48.0f, 1e-5f) << i;
    EXPECT_NEAR(t.gains[47], 0.0f, 1e-6f);
    EXPECT_EQ(t.gains[48], 0.0f);
    EXPECT_GT(t.gains[46], 0.02f);
}

//==============================================================================
TEST(PumpEngineSmoothing, SmoothsOnceAndReusesTheCopy)
{
    EngineRig rig;
    rig.params.smooth = 0.5f;
    rig.params.curve = 6;
    rig.run(100, 100);
    // Smooth 0.5 gives a radius of 232 entries and smooth 1 gives 655, and smoothing points
    // activeTable at the engine's own copy.
    EXPECT_EQ(rig.engine.lastSmoothRadius, 232);
    EXPECT_EQ(rig.engine.activeTable, &rig.engine.smoothedTable);

    // Mark the copy: it survives blocks in which nothing changed...
    rig.engine.smoothedTable[8000] = 42.0f;
    rig.run(100, 100);
    EXPECT_EQ(rig.engine.smoothedTable[8000], 42.0f);

    // ...and is redone when the radius, the source or the custom version changes.
    rig.params.smooth = 1.0f;
    rig.run(100, 100);
    EXPECT_EQ(rig.engine.lastSmoothRadius, 655);
    EXPECT_NE(rig.engine.smoothedTable[8000], 42.0f);

    rig.params.custom = true;
    fillCustom(rig.custom, 0.25f, 5);
    rig.run(100, 100);
    rig.engine.smoothedTable[8000] = 42.0f;
    rig.custom.version = 6;
    rig.run(100, 100);
    // A version bump alone rebuilds the copy; smoothing a constant 0.25 table gives 0.25 again,
    // which overwrites the marker.
    EXPECT_NEAR(rig.engine.smoothedTable[8000], 0.25f, 1e-6f);

    rig.params.smooth = 0.0f;
    rig.run(100, 100);
    // With smoothing off the engine reads the custom table in place, with no copy.
    EXPECT_EQ(rig.engine.activeTable, &rig.custom.table);
}

TEST(PumpEngineBlocks, LongBlocksRunInChunksAndPublishTheirEnd)
{
    EngineRig rig;
    const auto t = rig.run(3000, 3000);
    // The display values carry the state at the end of the block, including the last gain written.
    EXPECT_EQ(rig.engine.displayGain.load(), t.gains.back());
    EXPECT_EQ(rig.engine.displayPhase.load(), (float) rig.engine.phase);
    // Sample 0 starts at phase about 1e-7, so after 3000 samples the phase is 2999 increments of
    // 1/24000 further on.
    EXPECT_NEAR(rig.engine.phase, 2999.0 / 24000.0, 1e-6);

    // A block of 0 samples leaves the display values alone.
    PumpBlockInput in;
    float unused = 0.0f;
    rig.engine.process(in, 0, &unused);
    EXPECT_EQ(rig.engine.displayGain.load(), t.gains.back());
}

TEST(PumpEngineBlocks, StopRestsTheCurve)
{
    EngineRig rig;
    rig.params.curve = 6;
    rig.run(1000, 1000);
    const float shownPhase = rig.engine.displayPhase.load();
    rig.engine.stop();
    // stop returns the curve to idle with the gain at 1 and clears the last grid step, so the next
    // step entered is judged afresh; the displayed phase keeps its last shown value.
    EXPECT_EQ(rig.engine.phase, -1.0);
    EXPECT_EQ(rig.engine.gain, 1.0f);
    EXPECT_EQ(rig.engine.displayGain.load(), 1.0f);
    EXPECT_EQ(rig.engine.displayPhase.load(), shownPhase);
    EXPECT_EQ(rig.engine.lastStepId, PumpEngine::noStep);
}

//==============================================================================
// The engine walks the SYNC grid in runs of one step and keeps the gain's
// clamp off its dependency chain. This reference follows the formulas sample
// by sample; both must agree to the bit on gains and on the trigger count.
namespace
{
struct GridReference
{
    double sampleRate = 48000.0;
    float maxStep = 1.0f / 48.0f;
    float gain = 1.0f;
    int64_t lastStepId = PumpEngine::noStep;
    int32_t count = 0;
    double phase = -1.0;

    // One host block on the grid, chunked as the engine chunks it.
    void block(const PumpTransport& t, const ParamSnapshot& p, const Uvo::CurveTable& table, int n, float* out)
    {
        // Bar length in quarter notes, 4 when the host gives no time signature; 7/8 gives 3.5.
        const double g = t.hasTimeSignature ? t.numerator * 4.0 / t.denominator : 4.0;
        const double rates[] = { 0.25, 0.5, 2.0 / 3.0, 0.75, 1.0, 2.0, g };
        const double o = rates[p.rate];
        const double bps = t.bpm / (sampleRate * 60.0);
        // bps and L are the same per-sample advance in quarter notes. L also serves as the
        // one-sample window that decides whether a step entry counts.
        const double L = t.bpm / (sampleRate * 60.0);
        // Index of the last step in a bar. The 1e-9 stops exact quotients from adding a step: 4 /
        // 1 gives ceil(4 - 1e-9) - 1 = 3, 3.5 / 1 gives 3, and 4 / 0.75 gives 5.
        const int64_t maxStep64 = (int64_t) (std::ceil(g / o - 1e-9) - 1.0);
        // Milliseconds to quarter notes: 10 ms at 120 BPM is 0.02.
        const double nudgeQ = (double) p.nudgeMs * 0.001 * t.bpm / 60.0;
        // Bar index of the reported bar start, so step ids stay comparable across blocks whose bar
        // starts differ.
        const int64_t barBase = (int64_t) std::round(t.barStart / g);

        for (int start = 0; start < n; start += 1024)
        {
            // Each 1024-sample chunk restarts from its own position, x * L + chunkPpq, so rounding
            // matches the engine's chunk by chunk.
            const double chunkPpq = t.ppq + start * bps;
            for (int x = 0; x < std::min(1024, n - start); ++x)
            {
                double pos = x * L + chunkPpq;
                pos -= nudgeQ;
                // Shifts every position 1e-7 quarter note later, which is why a step start shows
                // phase 1e-7.
                pos += 1e-7;
                pos -= t.barStart;
                const double bar = std::floor(pos / g);
                const double rem = pos - bar * g;
                // Clamping to the last step lets it absorb a bar's leftover, e.g. 3.75 to 4 at a
                // dotted eighth.
                const double step = std::min((double) maxStep64, std::floor(rem / o));
                const double within = std::max(0.0, rem - step * o);
                phase = within / o;
                // Keeps the phase below 1 when rounding leaves within equal to a full step.
                if (phase >= 1.0)
                    phase = 0.999999;
                // bar * 4096 + step is unique per step as long as a bar holds fewer than 4096
                // steps.
                const int64_t id = (barBase + (int64_t) bar) * 4096 + (int64_t) step;
                if (id != lastStepId)
                {
                    // A new step counts only if it was entered within one sample of its start;
                    // jumps into the middle of a step change the id silently.
                    if (within < L)
                        ++count;
                    lastStepId = id;
                }
                const float target = 1.0f - Uvo::tableValueAt(table, phase) * p.amount;
                // The step is limited to ±maxStep first, then the gain is held to [0, 1].
                gain = juce::jlimit(0.0f, 1.0f, gain + juce::jlimit(-maxStep, maxStep, target - gain));
                out[start + x] = gain;
            }
        }
    }
};
} // namespace

TEST(PumpEngineSync, GridMatchesTheSampleBySampleFormulas)
{
    // A fixed seed makes every trial reproducible.
    juce::Random rng(20261217);
    const int signatures[][2] = { { 4, 4 }, { 3, 4 }, { 7, 8 }, { 5, 4 }, { 6, 8 }, { 13, 16 }, { 2, 2 } };
    const double tempos[] = { 60.0, 97.3, 120.0, 128.0, 174.0, 300.0 };

    for (int trial = 0; trial < 60; ++trial)
    {
        ParamSnapshot p;
        p.trigger = 0;
        p.rate = rng.nextInt(7);
        p.curve = rng.nextInt(12);
        // Every fifth trial uses a full amount so the curve reaches gain 0.
        p.amount = trial % 5 == 0 ? 1.0f : rng.nextFloat();
        // Nudges from -20 to +20 ms in steps of 0.1 ms.
        p.nudgeMs = (float) rng.nextInt(401) / 10.0f - 20.0f;

        PumpTransport t;
        t.isPlaying = t.hasBpm = t.hasPpq = t.hasBarStart = t.hasTimeSignature = true;
        t.bpm = tempos[rng.nextInt((int) std::size(tempos))];
        const auto& sig = signatures[rng.nextInt((int) std::size(signatures))];
        t.numerator = sig[0];
        t.denominator = sig[1];
        const double g = t.numerator * 4.0 / t.denominator;
        // Starting positions run from -3 to 997, so some trials start before ppq 0.
        double ppq = rng.nextDouble() * 1000.0 - 3.0;

        PumpEngine engine;
        engine.prepare(fs);
        GridReference ref;
        const auto& table = Uvo::factoryTable(p.curve);

        for (int b = 0; b < 6; ++b)
        {
            const int n = 1 + rng.nextInt(3000);
            t.ppq = ppq;
            // The host bar start is the last bar line at or before the position, as a real play
            // head reports it.
            t.barStart = std::floor(ppq / g) * g;

            PumpBlockInput in;
            in.params = p;
            in.transport = t;
            std::vector<float> gains((size_t) n), expected((size_t) n);
            engine.process(in, n, gains.data());
            ref.block(t, p, table, n, expected.data());

            // Bitwise equality, not a tolerance: the engine's step-wise walk must round exactly
            // like the formulas.
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(gains[(size_t) i], expected[(size_t) i])
                    << "trial " << trial << " block " << b << " sample " << i << " rate " << p.rate << " sig "
                    << t.numerator << "/" << t.denominator << " bpm " << t.bpm;
            ASSERT_EQ(engine.triggerCount.load(), ref.count) << "trial " << trial << " block " << b;
            ASSERT_EQ(engine.phase, ref.phase) << "trial " << trial;

            // The next block continues where this one ended, as with a playing host.
            ppq += n * t.bpm / (60.0 * fs);
        }
    }
}

// Far into a song at a crawling tempo, doubles barely resolve one sample of
// position: the runs must still end exactly where the formulas say.
TEST(PumpEngineSync, GridMatchesFarIntoASong)
{
    for (double startPpq : { 1.0e9, -2.5e8, 3.0e11 })
    {
        ParamSnapshot p;
        p.rate = 0;
        p.amount = 1.0f;
        PumpTransport t;
        t.isPlaying = t.hasBpm = t.hasPpq = t.hasBarStart = t.hasTimeSignature = true;
        // At 1.5 BPM a sample advances 5.2e-7 quarter note. Near 1e9 the spacing of doubles is
        // about 1.2e-7, and at 3e11 it exceeds the advance, so many samples share one position.
        t.bpm = 1.5;
        t.ppq = startPpq;
        t.barStart = std::floor(startPpq / 4.0) * 4.0;

        PumpEngine engine;
        engine.prepare(fs);
        GridReference ref;
        PumpBlockInput in;
        in.params = p;
        in.transport = t;
        std::vector<float> gains(4096), expected(4096);
        engine.process(in, 4096, gains.data());
        ref.block(t, p, Uvo::factoryTable(p.curve), 4096, expected.data());
        // Whole vectors are compared so any sample that strays shows up, with the starting
        // position named.
        EXPECT_EQ(gains, expected) << startPpq;
        EXPECT_EQ(engine.triggerCount.load(), ref.count) << startPpq;
    }
}
