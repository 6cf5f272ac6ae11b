#pragma once

// Loads the built Uvo.vst3 through JUCE's own VST3 hosting, as a DAW does, and
// drives it across the VST3 boundary.

#include "host/HostedBundle.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace host
{
inline juce::PluginDescription describe()
{
    const auto found = findBundleTypes();
    EXPECT_EQ(found.size(), 1) << moduleToLoad().getFullPathName();
    return found.isEmpty() ? juce::PluginDescription() : *found[0];
}

inline std::unique_ptr<juce::AudioPluginInstance> load(double sampleRate = 48000.0, int blockSize = 512)
{
    juce::String error;
    auto instance = loadBundle(sampleRate, blockSize, error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
}

inline juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName(100) == name)
            return p;
    return nullptr;
}

// Sets a parameter from its plain value through its own text conversion.
inline void setPlain(juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& text)
{
    auto* p = findParameter(plugin, name);
    ASSERT_NE(p, nullptr) << name;
    p->setValueNotifyingHost(p->getValueForText(text));
}

// Runs `total` samples of a constant signal through the plug-in in blocks of
// `blockSize` and returns channel 0 of the output.
inline std::vector<float> runConstant(juce::AudioPluginInstance& plugin, int total, int blockSize,
                                      TestPlayHead* playHead = nullptr, double sampleRate = 48000.0)
{
    std::vector<float> out;
    out.reserve((size_t) total);
    juce::AudioBuffer<float> buffer(std::max(2, plugin.getTotalNumInputChannels()), blockSize);
    juce::MidiBuffer midi;
    for (int done = 0; done < total; done += blockSize)
    {
        const int n = std::min(blockSize, total - done);
        buffer.setSize(buffer.getNumChannels(), n, false, false, true);
        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 1.0f, n);
        midi.clear();
        plugin.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + n);
        if (playHead != nullptr)
            playHead->advance(n, sampleRate);
    }
    return out;
}
} // namespace host
