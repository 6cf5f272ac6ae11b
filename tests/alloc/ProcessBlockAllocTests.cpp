// The audio thread never allocates: processBlock and processBlockBypassed are
// run for many blocks in every mode, with parameter changes, new custom tables,
// MIDI and a side-chain, while every heap allocation is counted.

#include "alloc/CountingAllocator.h"
#include "engine/UvoAudioProcessor.h"
#include "shapes/ShapeData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class MovingPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!present)
            return {};
        return info;
    }

    PositionInfo info;
    bool present = true;
};

struct AllocCase
{
    const char* name;
    int trigger;
    bool playing;
    bool positionPresent;
    int band;
};

class ProcessBlockAllocations : public ::testing::TestWithParam<AllocCase>
{
};
} // namespace

TEST_P(ProcessBlockAllocations, NothingIsAllocatedOnTheAudioThread)
{
    const auto& c = GetParam();
    UvoAudioProcessor proc;
    MovingPlayHead head;
    proc.setPlayHead(&head);
    proc.prepareToPlay(48000.0, 4096);

    *proc.triggerParam = (float) c.trigger;
    *proc.bandParam = (float) c.band;

    juce::AudioBuffer<float> buffer(4, 4096); // main stereo + side-chain stereo
    juce::MidiBuffer midi;
    midi.ensureSize(4096);
    juce::Random rng(42);
    double ppq = 0.0;
    long allocations = 0;
    const int sizes[] = { 512, 1, 64, 1000, 4096, 3000, 17, 0, 2048 };

    for (int blockIndex = 0; blockIndex < 300; ++blockIndex)
    {
        const int n = sizes[blockIndex % (int) std::size(sizes)];

        // Message-thread side between blocks (not counted): parameters, curves, MIDI.
        *proc.amountParam = (float) rng.nextInt(101);
        *proc.tensionParam = (float) rng.nextInt(201) - 100.0f;
        *proc.smoothParam = blockIndex % 7 == 0 ? (float) rng.nextInt(101) : proc.smoothParam->load();
        *proc.rateParam = (float) rng.nextInt(7);
        *proc.curveParam = (float) rng.nextInt(12);
        *proc.nudgeParam = (float) rng.nextInt(41) - 20.0f;
        *proc.customParam = blockIndex % 3 == 0 ? 1.0f : 0.0f;
        if (blockIndex % 5 == 0)
        {
            auto shape = Uvo::defaultShape();
            shape.points[1].x = 0.2f + 0.6f * rng.nextFloat();
            shape.points[0].curvature = rng.nextFloat() * 2.0f - 1.0f;
            proc.setCustomShape(shape);
        }
        if (blockIndex % 50 == 25)
            *proc.triggerParam = (float) ((c.trigger + 1) % 3); // a mode switch, and back
        else
            *proc.triggerParam = (float) c.trigger;

        head.present = c.positionPresent;
        head.info.setIsPlaying(c.playing);
        head.info.setBpm(blockIndex % 40 == 39 ? std::numeric_limits<double>::quiet_NaN() : 128.0);
        head.info.setPpqPosition(ppq);
        head.info.setPpqPositionOfLastBarStart(std::floor(ppq / 4.0) * 4.0);
        head.info.setTimeSignature(juce::AudioPlayHead::TimeSignature { 4, 4 });

        midi.clear();
        for (int k = 0; k < 4 && n > 0; ++k)
            midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 100), rng.nextInt(n));

        buffer.setSize(4, n, false, false, true);
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample(ch, i, (i % 400 < 20 ? 0.9f : 0.0f) * (ch < 2 ? 0.5f : 1.0f));

        AllocationCounter::start();
        if (blockIndex % 60 == 59)
            proc.processBlockBypassed(buffer, midi);
        else
            proc.processBlock(buffer, midi);
        allocations += AllocationCounter::stop();

        ppq += n * 128.0 / (60.0 * 48000.0);
    }

    EXPECT_EQ(allocations, 0) << c.name;
    proc.setPlayHead(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ProcessBlockAllocations,
    ::testing::Values(AllocCase { "syncPlaying", 0, true, true, 0 }, AllocCase { "syncStopped", 0, false, true, 0 },
                      AllocCase { "syncNoPosition", 0, true, false, 0 }, AllocCase { "midi", 1, true, true, 0 },
                      AllocCase { "audio", 2, true, true, 0 }, AllocCase { "syncLows", 0, true, true, 1 },
                      AllocCase { "midiHighs", 1, false, true, 2 }),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ProcessBlockAllocations, TheCounterSeesAnAllocation)
{
    static void* volatile sink = nullptr;
    AllocationCounter::start();
    sink = ::operator new(16);
    const long seen = AllocationCounter::stop();
    ::operator delete(sink);
    EXPECT_EQ(seen, 1);
}
