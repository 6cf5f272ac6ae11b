#pragma once

// Loads the built Uvo.vst3 through JUCE's own VST3 hosting, as a DAW does, and
// drives it across the VST3 boundary.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace host
{
inline juce::File bundle() { return juce::File(UVO_VST3_BUNDLE); }

// What the host is given to load. JUCE 7.0.5's hosting finds the module inside a bundle on
// Linux, but on Windows hands the path straight to LoadLibrary, so there it is given the DLL
// inside the bundle.
inline juce::File moduleToLoad()
{
#if JUCE_WINDOWS
    return bundle().getChildFile("Contents").getChildFile("x86_64-win").getChildFile(bundle().getFileName());
#else
    return bundle();
#endif
}

inline juce::PluginDescription describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, moduleToLoad().getFullPathName());
    EXPECT_EQ(found.size(), 1) << moduleToLoad().getFullPathName();
    return found.isEmpty() ? juce::PluginDescription() : *found[0];
}

inline std::unique_ptr<juce::AudioPluginInstance> load(double sampleRate = 48000.0, int blockSize = 512)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription(describe(), sampleRate, blockSize, error);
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

// A transport the tests write: a position in quarter notes advanced per block.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }

    void advance(int samples, double sampleRate)
    {
        if (!info.getIsPlaying())
            return;
        const double bpm = info.getBpm().orFallback(120.0);
        info.setPpqPosition(info.getPpqPosition().orFallback(0.0) + samples * bpm / (60.0 * sampleRate));
        info.setTimeInSamples(info.getTimeInSamples().orFallback(0) + samples);
    }

    PositionInfo info;
};

inline TestPlayHead::PositionInfo playingAt(double bpm, double ppq = 0.0)
{
    TestPlayHead::PositionInfo info;
    info.setIsPlaying(true);
    info.setBpm(bpm);
    info.setPpqPosition(ppq);
    info.setPpqPositionOfLastBarStart(0.0);
    info.setTimeSignature(juce::AudioPlayHead::TimeSignature { 4, 4 });
    info.setTimeInSamples(0);
    return info;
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
