#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A labelled rotary control bound to one plug-in parameter: an upper-case caption on top,
// a rotary slider with an editable value box below the dial. The dial itself is drawn by the
// look-and-feel inherited from the owner (LiquidLook).
//
// For the large style the owner sets slider.getProperties().set ("maxSize", 136.0), changes
// textBoxHeight and calls resized() again.
class Knob : public juce::Component
{
public:
    // A null parameter leaves the slider free, with no reset value.
    Knob(juce::RangedAudioParameter* parameter, const juce::String& caption, bool bipolar, const juce::String& tooltip);
    Knob(juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& caption,
         bool bipolar, const juce::String& tooltip);
    ~Knob() override;

    void resized() override;

    int textBoxHeight = 14;
    juce::Label label;
    juce::Slider slider;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

private:
    // The bound parameter, and whether a drag of the dial has begun a host gesture on it that
    // has not ended yet: a knob destroyed mid-drag (its window closed under the pointer) ends
    // it itself, or the host would keep the parameter touched.
    juce::RangedAudioParameter* parameter = nullptr;
    bool dragGestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Knob)
};
