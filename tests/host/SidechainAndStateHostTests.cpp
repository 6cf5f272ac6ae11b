#include "host/HostFixture.h"

#include <algorithm>
#include <cmath>

namespace
{
using Set = juce::AudioChannelSet;

bool useSidechain(juce::AudioPluginInstance& plugin, Set sidechain)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add(Set::stereo());
    l.inputBuses.add(sidechain);
    l.outputBuses.add(Set::stereo());
    return plugin.setBusesLayout(l);
}

// A kick: a sine falling from 120 Hz to 50 Hz with a 60 ms decay.
float kickSample(int sinceStart)
{
    const double t = sinceStart / 48000.0;
    if (t > 0.25)
        return 0.0f;
    const double phase = 2.0 * juce::MathConstants<double>::pi * (50.0 * t + 70.0 * 0.03 * (1.0 - std::exp(-t / 0.03)));
    return (float) (0.9 * std::exp(-t / 0.06) * std::sin(phase));
}

// Runs `total` samples: main input at 1.0, side-chain carrying kicks at the
// given sample positions. Returns channel 0 of the output.
std::vector<float> runWithKicks(juce::AudioPluginInstance& plugin, int total, const std::vector<int>& kicks)
{
    constexpr int blockSize = 480;
    std::vector<float> out;
    out.reserve((size_t) total);
    const int channels = plugin.getTotalNumInputChannels();
    juce::AudioBuffer<float> buffer(juce::jmax(2, channels), blockSize);
    juce::MidiBuffer midi;
    for (int done = 0; done < total; done += blockSize)
    {
        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 1.0f, blockSize);
        for (int ch = 2; ch < channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                for (int k : kicks)
                    if (done + i >= k)
                        buffer.addSample(ch, i, kickSample(done + i - k));
        midi.clear();
        plugin.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
    }
    return out;
}

float minOver(const std::vector<float>& v, int from, int to)
{
    return *std::min_element(v.begin() + from, v.begin() + to);
}

juce::MemoryBlock hostState(juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation(block);
    return block;
}

// The plug-in's own saved block inside the host's state: the component state,
// base64 in the host's XML, holds the "VC2!" frame.
std::unique_ptr<juce::XmlElement> pluginXmlInside(const juce::MemoryBlock& hostBlock)
{
    const auto head = juce::AudioProcessor::getXmlFromBinary(hostBlock.getData(), (int) hostBlock.getSize());
    if (head == nullptr || head->getChildByName("IComponent") == nullptr)
        return {};
    juce::MemoryBlock component;
    component.fromBase64Encoding(head->getChildByName("IComponent")->getAllSubText());
    const auto* bytes = static_cast<const char*>(component.getData());
    for (size_t i = 0; i + 8 < component.getSize(); ++i)
        if (memcmp(bytes + i, "VC2!", 4) == 0)
            return juce::AudioProcessor::getXmlFromBinary(bytes + i, (int) (component.getSize() - i));
    return {};
}

// The host's state with the plug-in's block replaced by another XML text.
juce::MemoryBlock withPluginXml(const juce::MemoryBlock& hostBlock, const juce::XmlElement& pluginXml)
{
    auto head = juce::AudioProcessor::getXmlFromBinary(hostBlock.getData(), (int) hostBlock.getSize());
    juce::MemoryBlock frame;
    juce::AudioProcessor::copyXmlToBinary(pluginXml, frame);
    auto* component = head->getChildByName("IComponent");
    component->deleteAllTextElements();
    component->addTextElement(frame.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary(*head, result);
    return result;
}
} // namespace

TEST(HostSidechain, AudioModeRestartsTheCurveAtEachKick)
{
    auto plugin = host::load();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(useSidechain(*plugin, Set::stereo()));
    plugin->prepareToPlay(48000.0, 480);
    host::setPlain(*plugin, "Trigger", "AUDIO");
    host::setPlain(*plugin, "Amount", "100");
    host::setPlain(*plugin, "Rate", "1/16"); // 6000 samples at 120 BPM

    const int firstKick = 24000, secondKick = 72000;
    const auto out = runWithKicks(*plugin, 96000, { firstKick, secondKick });

    // Idle before the first kick: the main signal passes untouched.
    EXPECT_GT(minOver(out, 4800, firstKick), 0.999f);
    // Each kick starts the curve within a few milliseconds.
    EXPECT_LT(minOver(out, firstKick, firstKick + 6000), 0.5f);
    // Played once, then the hold decays and the signal comes back.
    EXPECT_GT(minOver(out, firstKick + 20000, secondKick), 0.999f);
    EXPECT_LT(minOver(out, secondKick, secondKick + 6000), 0.5f);
    plugin->releaseResources();
}

TEST(HostSidechain, AudioModeWithTheSidechainDisabledNeverTriggers)
{
    auto plugin = host::load();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(useSidechain(*plugin, Set::disabled()));
    ASSERT_EQ(plugin->getTotalNumInputChannels(), 2);
    plugin->prepareToPlay(48000.0, 480);
    host::setPlain(*plugin, "Trigger", "AUDIO");
    host::setPlain(*plugin, "Amount", "100");

    // The host still hands over four channels, and the two past the main
    // ones carry the kicks that restart the curve when the side-chain is on
    // (see above); so does the main input. A plug-in that read the disabled
    // bus, or fell back to its main input, would dip. The output must be the
    // input, sample for sample.
    constexpr int blockSize = 480, total = 48000;
    const int kicks[] = { 4800, 24000 };
    juce::AudioBuffer<float> buffer(4, blockSize);
    juce::MidiBuffer midi;
    float worst = 0.0f;
    for (int done = 0; done < total; done += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            float kick = 0.0f;
            for (int k : kicks)
                if (done + i >= k)
                    kick += kickSample(done + i - k);
            buffer.setSample(0, i, 0.05f + 0.9f * kick);
            buffer.setSample(1, i, 0.05f + 0.9f * kick);
            buffer.setSample(2, i, kick);
            buffer.setSample(3, i, kick);
        }
        const juce::AudioBuffer<float> input(buffer);
        midi.clear();
        plugin->processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                worst = std::max(worst, std::abs(buffer.getSample(ch, i) - input.getSample(ch, i)));
    }
    EXPECT_EQ(worst, 0.0f);
    plugin->releaseResources();
}

TEST(HostState, CurveParametersAndGridComeBackInAFreshInstance)
{
    auto first = host::load();
    ASSERT_NE(first, nullptr);

    // The host restores a project holding a custom curve and a grid of 16 ...
    auto pluginXml = pluginXmlInside(hostState(*first));
    ASSERT_NE(pluginXml, nullptr);
    const juce::String points = "0,0.125,0.5;0.25,0.75,-0.25;0.5,0.25,0;1,1,0";
    pluginXml->getChildByName("SHAPE")->setAttribute("points", points);
    pluginXml->getChildByName("EDITOR")->setAttribute("grid", 16);
    const auto project = withPluginXml(hostState(*first), *pluginXml);
    first->setStateInformation(project.getData(), (int) project.getSize());

    // ... then the user moves some parameters, and the project is saved.
    host::setPlain(*first, "Amount", "37.5");
    host::setPlain(*first, "Band", "Aigus");
    host::setPlain(*first, "Crossover", "640");
    host::setPlain(*first, "Custom Curve", "On");
    host::setPlain(*first, "Trigger", "MIDI");
    const auto saved = hostState(*first);

    auto second = host::load();
    ASSERT_NE(second, nullptr);
    second->setStateInformation(saved.getData(), (int) saved.getSize());

    for (auto* name : { "Amount", "Band", "Crossover", "Custom Curve", "Trigger", "Rate", "Tension" })
    {
        auto* a = host::findParameter(*first, name);
        auto* b = host::findParameter(*second, name);
        ASSERT_TRUE(a != nullptr && b != nullptr) << name;
        EXPECT_EQ(b->getValue(), a->getValue()) << name;
        EXPECT_EQ(b->getCurrentValueAsText(), a->getCurrentValueAsText()) << name;
    }
    EXPECT_EQ(host::findParameter(*second, "Amount")->getCurrentValueAsText(), "37.5 %");

    const auto restored = pluginXmlInside(hostState(*second));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getChildByName("SHAPE")->getStringAttribute("points"), points);
    EXPECT_EQ(restored->getChildByName("EDITOR")->getStringAttribute("grid"), "16");
    EXPECT_EQ(restored->toString(), pluginXmlInside(saved)->toString());
}
