/*
 * Records the names of parameters whose change gestures begin or end, appending to two separate
 * lists in call order, when attached to a processor as a listener; value changes and processor
 * changes are ignored.
 */
#pragma once

// The automation gestures a processor reports to its host, by parameter name, in order.

#include <juce_audio_processors/juce_audio_processors.h>

struct GestureLog final : juce::AudioProcessorListener
{
    juce::StringArray begun, ended;

    static juce::String nameOf(juce::AudioProcessor* p, int index)
    {
        auto* param = p->getParameters()[index];
        // An index outside the processor's parameter list yields a null pointer, which is logged
        // as "?"; getName's limit of 100 caps the name's length.
        return param != nullptr ? param->getName(100) : juce::String("?");
    }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor* p, int index) override
    {
        begun.add(nameOf(p, index));
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor* p, int index) override
    {
        ended.add(nameOf(p, index));
    }
};
