// processBlock around the engine: note-on collection, the host position, the
// plain gain path and the bypass.

#include "engine/UvoAudioProcessor.h"
#include "shapes/ShapeData.h"
#include "tests/common/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class FixedPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

class ProcessorEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        proc->prepareToPlay(48000.0, 1024);
        setRawParameter(*proc, ParamIds::amount, 100.0f);
        setRawParameter(*proc, ParamIds::curve, 6.0f); // Gate: a full dip for the first 45 % of the cycle
    }

    juce::AudioBuffer<float> ones(int n)
    {
        juce::AudioBuffer<float> b(2, n);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(b.getWritePointer(ch), 1.0f, n);
        return b;
    }

    std::unique_ptr<UvoAudioProcessor> proc = std::make_unique<UvoAudioProcessor>();
};
} // namespace

TEST(ProcessorEngineFresh, FirstBlockWorksWithoutPrepare)
{
    auto proc = std::make_unique<UvoAudioProcessor>();
    juce::AudioBuffer<float> buffer(2, 480);
    juce::MidiBuffer midi;
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 1.0f, 480);
    proc->processBlock(buffer, midi);

    // No play head: SYNC runs freely on Ripple, which starts on a full dip.
    EXPECT_NEAR(buffer.getSample(0, 47), 1.0f - 0.8f, 1e-3f);
    EXPECT_EQ(buffer.getSample(0, 479), buffer.getSample(1, 479));
}

TEST_F(ProcessorEngine, NoteOnRestartsTheCurveAtItsOffset)
{
    setRawParameter(*proc, ParamIds::trigger, 1.0f);
    auto buffer = ones(256);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 0), 20); // velocity 0: a note-off
    midi.addEvent(juce::MidiMessage::noteOff(1, 36), 50);
    midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 90), 100);
    proc->processBlock(buffer, midi);

    EXPECT_EQ(buffer.getSample(0, 99), 1.0f);
    EXPECT_FLOAT_EQ(buffer.getSample(0, 100), 1.0f - 1.0f / 48.0f);
    EXPECT_NEAR(buffer.getSample(1, 147), 0.0f, 1e-6f);
    EXPECT_EQ(buffer.getSample(1, 148), 0.0f);
    EXPECT_EQ(proc->readTriggerCount(), 1);
    EXPECT_TRUE(midi.isEmpty());
}

TEST_F(ProcessorEngine, NoteOnsOutsideTheBlockActOnItsEdges)
{
    setRawParameter(*proc, ParamIds::trigger, 1.0f);
    auto buffer = ones(256);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 90), 1000);
    proc->processBlock(buffer, midi);

    EXPECT_EQ(buffer.getSample(0, 254), 1.0f);
    EXPECT_LT(buffer.getSample(0, 255), 1.0f);
}

TEST_F(ProcessorEngine, AtMost512NoteOnsPerBlock)
{
    setRawParameter(*proc, ParamIds::trigger, 1.0f);
    auto buffer = ones(1024);
    juce::MidiBuffer midi;
    for (int i = 0; i < 600; ++i)
        midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 90), i);
    proc->processBlock(buffer, midi);
    EXPECT_EQ(proc->readTriggerCount(), 512);
}

TEST_F(ProcessorEngine, MidiIsClearedInEveryMode)
{
    for (float mode : { 0.0f, 1.0f, 2.0f })
    {
        setRawParameter(*proc, ParamIds::trigger, mode);
        auto buffer = ones(64);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 90), 3);
        proc->processBlock(buffer, midi);
        EXPECT_TRUE(midi.isEmpty()) << mode;
    }
}

TEST_F(ProcessorEngine, HostTempoIsTakenOnlyWhenUsable)
{
    FixedPlayHead head;
    proc->setPlayHead(&head);
    juce::MidiBuffer midi;

    const double tempos[] = { 98.0, 0.5, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity() };
    for (double bpm : tempos)
    {
        head.info.setBpm(bpm);
        auto buffer = ones(32);
        proc->processBlock(buffer, midi);
        EXPECT_EQ(proc->lastHostBpm.load(), 98.0) << bpm;
    }

    // Without a position the cycle runs freely at the tempo taken: 128 samples
    // of a quarter note at 98 BPM.
    EXPECT_NEAR(proc->readDisplayPhase(), 128.0 * 98.0 / (48000.0 * 60.0), 1e-6);
    proc->setPlayHead(nullptr);
}

TEST_F(ProcessorEngine, SyncFollowsThePlayHead)
{
    FixedPlayHead head;
    head.info.setIsPlaying(true);
    head.info.setBpm(120.0);
    head.info.setPpqPosition(0.5); // half a beat in: the Gate curve is up again
    head.info.setPpqPositionOfLastBarStart(0.0);
    proc->setPlayHead(&head);

    auto buffer = ones(512);
    juce::MidiBuffer midi;
    proc->processBlock(buffer, midi);
    EXPECT_EQ(buffer.getSample(0, 511), 1.0f);
    EXPECT_NEAR(proc->readDisplayPhase(), 0.5 + 511.0 / 24000.0, 1e-6);

    head.info.setPpqPosition(1.0); // on the beat: the dip starts at sample 0
    buffer = ones(512);
    proc->processBlock(buffer, midi);
    EXPECT_FLOAT_EQ(buffer.getSample(0, 0), 1.0f - 1.0f / 48.0f);
    EXPECT_EQ(buffer.getSample(0, 100), 0.0f);
    proc->setPlayHead(nullptr);
}

TEST_F(ProcessorEngine, BypassPassesAudioAndRestsTheCurve)
{
    auto buffer = ones(1000);
    juce::MidiBuffer midi;
    proc->processBlock(buffer, midi);
    const float shownPhase = proc->readDisplayPhase();
    ASSERT_LT(proc->readDisplayGain(), 1.0f);

    buffer = ones(1000);
    midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 90), 3);
    proc->processBlockBypassed(buffer, midi);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(buffer.getSample(0, i), 1.0f);
    EXPECT_TRUE(midi.isEmpty());
    EXPECT_EQ(proc->readDisplayGain(), 1.0f);
    EXPECT_EQ(proc->readDisplayPhase(), shownPhase);

    // The gain was let go to 1: the next block slews down from there.
    buffer = ones(1000);
    proc->processBlock(buffer, midi);
    EXPECT_FLOAT_EQ(buffer.getSample(0, 0), 1.0f - 1.0f / 48.0f);
}

TEST_F(ProcessorEngine, PrepareKeepsTempoAndCounter)
{
    FixedPlayHead head;
    head.info.setBpm(140.0);
    proc->setPlayHead(&head);
    auto buffer = ones(48000);
    juce::MidiBuffer midi;
    proc->processBlock(buffer, midi);
    const auto count = proc->readTriggerCount();
    ASSERT_GT(count, 0);

    proc->prepareToPlay(44100.0, 512);
    EXPECT_EQ(proc->readTriggerCount(), count);

    // With no host at all, the free-running cycle restarts at the new rate
    // and the tempo last taken.
    proc->setPlayHead(nullptr);
    buffer = ones(441);
    proc->processBlock(buffer, midi);
    EXPECT_NEAR(proc->readDisplayPhase(), 441.0 * 140.0 / (44100.0 * 60.0), 1e-6);
}

// A block of no samples still does the block's own work (side-chain flag,
// tempo, MIDI cleared) but runs no chunk, whatever changed since the last
// block: the curve, the counter and the display values stay where they were.
TEST_F(ProcessorEngine, ZeroSampleBlockDoesTheBlockWorkButNoChunk)
{
    FixedPlayHead head;
    head.info.setIsPlaying(true);
    head.info.setBpm(100.0);
    head.info.setPpqPosition(0.0);
    head.info.setPpqPositionOfLastBarStart(0.0);
    proc->setPlayHead(&head);

    juce::AudioBuffer<float> buffer(4, 700); // main stereo + side-chain stereo (the default layout)
    buffer.clear();
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 1.0f, 700);
    juce::MidiBuffer midi;
    proc->processBlock(buffer, midi);
    ASSERT_LT(proc->readDisplayGain(), 1.0f);

    const float gainBefore = proc->readDisplayGain();
    const float phaseBefore = proc->readDisplayPhase();
    const int32_t countBefore = proc->readTriggerCount();

    // Message-thread changes waiting for the next block.
    auto shape = Uvo::defaultShape();
    shape.points[1].x = 0.3f;
    proc->setCustomShape(shape);
    setRawParameter(*proc, ParamIds::band, 1.0f);
    head.info.setBpm(140.0);
    proc->sidechainActive = false;
    midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 100), 0);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 64), 0);

    juce::AudioBuffer<float> empty(4, 0);
    proc->processBlock(empty, midi);

    EXPECT_TRUE(midi.isEmpty());
    EXPECT_TRUE(proc->sidechainActive.load());
    EXPECT_EQ(proc->lastHostBpm.load(), 140.0);

    EXPECT_EQ(proc->readDisplayGain(), gainBefore);
    EXPECT_EQ(proc->readDisplayPhase(), phaseBefore);
    EXPECT_EQ(proc->readTriggerCount(), countBefore);

    proc->setPlayHead(nullptr);
}
