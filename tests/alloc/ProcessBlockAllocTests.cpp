// The audio thread never allocates and never takes a lock: processBlock and
// processBlockBypassed are run for many blocks in every mode, with parameter
// changes, new custom tables, MIDI and a side-chain, while every heap
// allocation (and, in the last test, every mutex lock) is counted.

#include "alloc/CountingAllocator.h"
#include "alloc/LockCounter.h"
#include "engine/UvoAudioProcessor.h"
#include "shapes/ShapeData.h"
#include "tests/common/ProcessorTestSupport.h"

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

    setRawParameter(proc, ParamIds::trigger, (float) c.trigger);
    setRawParameter(proc, ParamIds::band, (float) c.band);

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
        setRawParameter(proc, ParamIds::amount, (float) rng.nextInt(101));
        setRawParameter(proc, ParamIds::tension, (float) rng.nextInt(201) - 100.0f);
        setRawParameter(proc, ParamIds::smooth,
                        blockIndex % 7 == 0 ? (float) rng.nextInt(101) : rawParameter(proc, ParamIds::smooth));
        setRawParameter(proc, ParamIds::rate, (float) rng.nextInt(7));
        setRawParameter(proc, ParamIds::curve, (float) rng.nextInt(12));
        setRawParameter(proc, ParamIds::nudge, (float) rng.nextInt(41) - 20.0f);
        setRawParameter(proc, ParamIds::custom, blockIndex % 3 == 0 ? 1.0f : 0.0f);
        if (blockIndex % 5 == 0)
        {
            auto shape = Uvo::defaultShape();
            shape.points[1].x = 0.2f + 0.6f * rng.nextFloat();
            shape.points[0].curvature = rng.nextFloat() * 2.0f - 1.0f;
            proc.setCustomShape(shape);
        }
        if (blockIndex % 50 == 25)
            setRawParameter(proc, ParamIds::trigger, (float) ((c.trigger + 1) % 3)); // a mode switch, and back
        else
            setRawParameter(proc, ParamIds::trigger, (float) c.trigger);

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
    auto seen = AllocationCounter::stopAndCount();
    EXPECT_EQ(seen.allocations, 1);
    EXPECT_EQ(seen.releases, 0);

    AllocationCounter::start();
    ::operator delete(sink);
    seen = AllocationCounter::stopAndCount();
    EXPECT_EQ(seen.allocations, 0);
    EXPECT_EQ(seen.releases, 1);
}

// JUCE's containers take their memory from malloc and friends, not from
// operator new: the counter must see those too, or a buffer resized on the
// audio thread would pass unnoticed.
TEST(ProcessBlockAllocations, TheCounterSeesJuceContainersAllocate)
{
    if (!AllocationCounter::countsTheCAllocator())
        GTEST_SKIP() << "the C allocator cannot be wrapped with this toolchain";

    AllocationCounter::start();
    {
        juce::AudioBuffer<float> buffer(2, 256);
        buffer.clear();
    }
    const auto buffer = AllocationCounter::stopAndCount();
    EXPECT_GE(buffer.allocations, 1);
    EXPECT_GE(buffer.releases, 1);

    juce::MidiBuffer midi;
    AllocationCounter::start();
    midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 100), 0);
    EXPECT_GE(AllocationCounter::stopAndCount().allocations, 1);

    // Space made beforehand is used without a new allocation.
    midi.clear();
    midi.ensureSize(1024);
    AllocationCounter::start();
    midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 100), 0);
    EXPECT_EQ(AllocationCounter::stop(), 0);
}

// The audio thread takes no lock: not the curve store's, which a restore on a
// host thread may hold for a while, nor any other. processBlock runs for many
// blocks in every mode, with band changes and new custom tables, while every
// mutex lock on its thread is counted.
TEST(ProcessBlockLocks, ProcessBlockTakesNoLock)
{
    if (!LockCounter::isAvailable())
        GTEST_SKIP() << "locks are counted on Linux only, outside sanitizer builds";

    UvoAudioProcessor proc;
    MovingPlayHead head;
    proc.setPlayHead(&head);
    proc.prepareToPlay(48000.0, 512);

    // The counter itself works: a lock taken here is seen.
    {
        juce::CriticalSection lock;
        LockCounter::start();
        const juce::ScopedLock held(lock);
        ASSERT_EQ(LockCounter::stop(), 1);
    }

    long locks = 0;
    juce::AudioBuffer<float> buffer(4, 512);
    juce::MidiBuffer midi;
    midi.ensureSize(512);
    double ppq = 0.0;
    for (int blockIndex = 0; blockIndex < 600; ++blockIndex)
    {
        const int mode = blockIndex / 100; // trigger 0..2, stopped and playing
        setRawParameter(proc, ParamIds::trigger, (float) (mode % 3));
        setRawParameter(proc, ParamIds::band, (float) (blockIndex % 3));
        setRawParameter(proc, ParamIds::custom, blockIndex % 2 == 0 ? 1.0f : 0.0f);
        head.info.setIsPlaying(mode < 3);
        head.info.setBpm(120.0);
        head.info.setPpqPosition(ppq);
        head.info.setPpqPositionOfLastBarStart(std::floor(ppq / 4.0) * 4.0);

        midi.clear();
        midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 100), blockIndex % 512);
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample(ch, i, i % 400 < 20 ? 0.9f : 0.0f);

        if (blockIndex % 25 == 0)
        {
            auto shape = Uvo::defaultShape();
            shape.points[1].y = (float) (blockIndex % 100) / 100.0f;
            proc.setCustomShape(shape); // a new table waits for the next block
        }

        LockCounter::start();
        if (blockIndex % 50 == 49)
            proc.processBlockBypassed(buffer, midi);
        else
            proc.processBlock(buffer, midi);
        locks += LockCounter::stop();
        ppq += 512 * 120.0 / (60.0 * 48000.0);
    }

    proc.setPlayHead(nullptr);
    EXPECT_EQ(locks, 0);
}
