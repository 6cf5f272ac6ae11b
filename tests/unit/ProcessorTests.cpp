/*
 * Checks UvoAudioProcessor from the host's side: its reported name, programs and buses, which bus
 * layouts it accepts, a bypassed block, and whether side-chain audio reaches the trigger counter.
 * Each layout is built by one helper that lists the main input, an optional side-chain input and
 * the output. The side-chain test drives whole 480-sample blocks through processBlock after
 * prepareToPlay and reads the processor's atomic side-chain flag and trigger count afterwards.
 */
#include "engine/UvoAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Set = juce::AudioChannelSet;

// The side-chain becomes a second input bus only when given. std::nullopt yields a layout with a
// single input bus, which the layout table accepts.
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
    // Two input buses, main and side-chain, and one output.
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
    // The rows require main input and output to match and to be mono or stereo. The side-chain may
    // be stereo, mono, disabled or absent, while a 5.1 main, an LCR side-chain or a disabled main
    // is refused.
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
    // Four channels carry the main pair and the side-chain pair, filled with random values in [-1,
    // 1).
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
    // Only channels 0 and 1, the main pair, must come out exactly as they went in.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(buffer.getSample(ch, i), before.getSample(ch, i));
}

TEST(Processor, KicksReachTheDetectorOnlyThroughAnEnabledSidechain)
{
    // A host may hand over more channels than the layout holds. Kicks sit in
    // channels 2 and 3, where the side-chain is when it is on; with it off
    // they must not reach the detector.
    const auto kickSample = [](int sinceStart)
    {
        // t counts seconds from sample 2400 of the run. The phase term makes the pitch start at 50
        // + 2.1 / 0.03 = 120 Hz and fall toward 50 Hz, while the amplitude decays with a 60 ms
        // time constant. Past 250 ms the signal is zero.
        const double t = sinceStart / 48000.0;
        const double phase = juce::MathConstants<double>::twoPi * (50.0 * t + 2.1 * (1.0 - std::exp(-t / 0.03)));
        return t > 0.25 ? 0.0f : (float) (0.9 * std::exp(-t / 0.06) * std::sin(phase));
    };

    struct Case
    {
        const char* name;
        Set sidechain;
        bool triggers;
    };
    for (const auto& c : { Case { "stereo", Set::stereo(), true }, Case { "mono", Set::mono(), true },
                           Case { "disabled", Set::disabled(), false } })
    {
        UvoAudioProcessor p;
        ASSERT_TRUE(p.setBusesLayout(layout(Set::stereo(), Set::stereo(), c.sidechain))) << c.name;
        p.prepareToPlay(48000.0, 480);
        // Values are given in plain units and converted to the parameter's normalised range before
        // being set, so the host is notified as it would be for a user change.
        for (const auto& [id, value] : { std::pair<const char*, float> { "trigger", 2.0f }, { "amount", 100.0f } })
        {
            auto* param = p.apvts.getParameter(id);
            param->setValueNotifyingHost(param->convertTo0to1(value));
        }
        // The count is read after prepareToPlay, so only triggers from this run are measured.
        const auto countBefore = p.readTriggerCount();

        juce::AudioBuffer<float> buffer(4, 480);
        juce::MidiBuffer midi;
        // 20 blocks of 480 samples make 9600 samples, 200 ms at 48 kHz; the kick starts at sample
        // 2400.
        for (int done = 0; done < 9600; done += 480)
        {
            for (int ch = 0; ch < 4; ++ch)
                for (int i = 0; i < 480; ++i)
                    buffer.setSample(ch, i, ch < 2 ? 0.5f : kickSample(done + i - 2400));
            p.processBlock(buffer, midi);
        }

        EXPECT_EQ(p.sidechainActive.load(), c.triggers) << c.name;
        // One kick must give exactly one trigger when the side-chain is on, and none when it is
        // disabled.
        EXPECT_EQ(p.readTriggerCount() - countBefore, c.triggers ? 1 : 0) << c.name;
    }
}
