#include "engine/UvoAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Set = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout layout(Set in, Set out, std::optional<Set> sidechain)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add(in);
    if (sidechain)
        l.inputBuses.add(*sidechain);
    l.outputBuses.add(out);
    return l;
}
} // namespace

TEST(Processor, Identity)
{
    UvoAudioProcessor p;
    EXPECT_EQ(p.getName(), "Uvo");
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(p.getProgramName(0), "Uvo");
    EXPECT_EQ(p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_TRUE(p.hasEditor());
    EXPECT_EQ(p.getBusCount(true), 2);
    EXPECT_EQ(p.getBusCount(false), 1);
    EXPECT_EQ(p.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(p.getBus(true, 1)->getName(), "Sidechain");
}

TEST(Processor, BusLayouts)
{
    struct Case
    {
        Set in, out;
        std::optional<Set> sidechain;
        bool accepted;
    };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), Set::disabled(), true },
        { Set::stereo(), Set::stereo(), std::nullopt, true },
        { Set::mono(), Set::mono(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), Set::stereo(), false },
        { Set::stereo(), Set::stereo(), Set::createLCR(), false },
        { Set::disabled(), Set::disabled(), Set::stereo(), false },
    };
    UvoAudioProcessor p;
    for (const auto& c : cases)
        EXPECT_EQ(p.isBusesLayoutSupported(layout(c.in, c.out, c.sidechain)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription() << " sc "
            << (c.sidechain ? c.sidechain->getDescription() : juce::String("none"));
}

TEST(Processor, BypassedBlockPassesAudioAndConsumesMidi)
{
    UvoAudioProcessor p;
    p.prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(4, 256);
    juce::Random random(7);
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 256; ++i)
            buffer.setSample(ch, i, random.nextFloat() * 2.0f - 1.0f);
    juce::AudioBuffer<float> before(buffer);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 100), 10);

    p.processBlockBypassed(buffer, midi);

    EXPECT_TRUE(midi.isEmpty());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(buffer.getSample(ch, i), before.getSample(ch, i));
}
