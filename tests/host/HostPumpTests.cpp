// The pump seen through the VST3 boundary: where the dips start in SYNC, and
// where a MIDI note-on restarts the curve.

#include "host/HostFixture.h"

namespace
{
// "Gate" holds a full dip over the first 45 % of the cycle and is back at full
// volume from the middle on, so every dip starts exactly where its cycle does.
void setUpGate(juce::AudioPluginInstance& plugin, const juce::String& trigger)
{
    host::setPlain(plugin, "Curve", "Gate");
    host::setPlain(plugin, "Amount", "100");
    host::setPlain(plugin, "Trigger", trigger);
}

// Samples at which channel 0 falls below 1 after a sample at 1 (or at sample 0).
std::vector<int> dipStarts(const std::vector<float>& out)
{
    std::vector<int> starts;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] < 1.0f && (i == 0 || out[i - 1] == 1.0f))
            starts.push_back((int) i);
    return starts;
}
} // namespace

class HostPumpBlockSizes : public ::testing::TestWithParam<int>
{
};

TEST_P(HostPumpBlockSizes, SyncDipsStartOnTheBeatSample)
{
    const int blockSize = GetParam();
    auto plugin = host::load(48000.0, blockSize);
    ASSERT_NE(plugin, nullptr);
    setUpGate(*plugin, "SYNC");

    host::TestPlayHead head;
    head.info = host::playingAt(120.0);
    plugin->setPlayHead(&head);
    plugin->prepareToPlay(48000.0, blockSize);

    const auto out = host::runConstant(*plugin, 100000, blockSize, &head);
    EXPECT_EQ(dipStarts(out), (std::vector<int> { 0, 24000, 48000, 72000, 96000 })) << "block " << blockSize;

    plugin->releaseResources();
    plugin->setPlayHead(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HostPumpBlockSizes, ::testing::Values(1, 64, 441, 512, 1000, 4096));

TEST(HostPump, NoteOnRestartsTheCurveAtItsOffset)
{
    constexpr int blockSize = 512;
    auto plugin = host::load(48000.0, blockSize);
    ASSERT_NE(plugin, nullptr);
    setUpGate(*plugin, "MIDI");
    plugin->prepareToPlay(48000.0, blockSize);

    juce::AudioBuffer<float> buffer(std::max(2, plugin->getTotalNumInputChannels()), blockSize);
    juce::MidiBuffer midi;

    const auto runBlock = [&](int noteAt)
    {
        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 1.0f, blockSize);
        midi.clear();
        if (noteAt >= 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 100), noteAt);
        plugin->processBlock(buffer, midi);
        return std::vector<float>(buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
    };

    for (int k : { 0, 1, 137, 300, 511 })
    {
        // Let any earlier curve end (24000 samples at 120 BPM) and the gain come back.
        for (int i = 0; i < 60; ++i)
            runBlock(-1);
        ASSERT_EQ(runBlock(-1).back(), 1.0f);

        const auto out = runBlock(k);
        EXPECT_EQ(dipStarts(out), (std::vector<int> { k })) << "note at " << k;
        EXPECT_FLOAT_EQ(out[(size_t) k], 1.0f - 1.0f / 48.0f) << "note at " << k;
    }
}
