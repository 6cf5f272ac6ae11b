#pragma once

// The built Uvo.vst3 loaded through JUCE's own VST3 hosting, as a DAW loads it, and a transport
// to play it with. Shared by the host tests and the real-window benchmark; no test framework
// here. Code including this builds with JUCE_PLUGINHOST_VST3=1 and UVO_VST3_BUNDLE set.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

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

// The bundle's plug-in types as the VST3 format finds them (one when all is well).
inline juce::OwnedArray<juce::PluginDescription> findBundleTypes()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, moduleToLoad().getFullPathName());
    return found;
}

// A fresh instance of the bundle's plug-in, or nullptr with the reason in `error`.
inline std::unique_ptr<juce::AudioPluginInstance> loadBundle(double sampleRate, int blockSize, juce::String& error)
{
    const auto found = findBundleTypes();
    if (found.size() != 1)
    {
        error = juce::String(found.size()) + " plug-in types found in " + moduleToLoad().getFullPathName();
        return nullptr;
    }
    juce::VST3PluginFormat format;
    return format.createInstanceFromDescription(*found[0], sampleRate, blockSize, error);
}

// A transport the caller writes: a position in quarter notes advanced per block. Read and
// advanced on the audio thread only.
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
} // namespace host
