/*
 * Puts a caption label and a rotary slider into one component and binds the slider to a parameter
 * through a SliderParameterAttachment when one is given. It also tracks whether a drag gesture is
 * open, so the destructor can end it. resized stacks the caption above the slider.
 */
#include "Knob.h"

#include "../look/Drawing.h"
#include "../look/Palette.h"
#include "../look/UiCaches.h"

Knob::Knob(juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& caption,
           bool bipolar, const juce::String& tooltip)
    : Knob(state.getParameter(parameterId), caption, bipolar, tooltip)
{
}

Knob::Knob(juce::RangedAudioParameter* boundParameter, const juce::String& caption, bool bipolar,
           const juce::String& tooltip)
    : parameter(boundParameter)
{
    label.setText(toUpperFrench(caption), juce::dontSendNotification);
    label.setFont(cachedFont(8.8f, (juce::uint8) juce::Font::bold, 0.12f));
    label.setColour(juce::Label::textColourId, Palette::dim);
    label.setJustificationType(juce::Justification::centred);
    label.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(label);

    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    // The dial sweeps from 1.25π to 2.75π, three quarters of a turn, and stops at both ends
    // instead of wrapping round.
    slider.setRotaryParameters(juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 70, 14);
    slider.setMouseDragSensitivity(200);
    slider.getProperties().set("bipolar", bipolar);
    slider.setTooltip(tooltip);
    addAndMakeVisible(slider);

    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::SliderParameterAttachment>(*parameter, slider);
        // Alt plus double-click resets the dial to the parameter's default, converted from its
        // normalised 0..1 form into the slider's range.
        slider.setDoubleClickReturnValue(true, (double) parameter->convertFrom0to1(parameter->getDefaultValue()),
                                         juce::ModifierKeys::altModifier);
    }

    // The attachment begins and ends the host gesture around a drag; these follow it.
    slider.onDragStart = [this] { dragGestureOpen = true; };
    slider.onDragEnd = [this] { dragGestureOpen = false; };
}

Knob::~Knob()
{
    if (dragGestureOpen && parameter != nullptr)
        parameter->endChangeGesture();
}

void Knob::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto captionHeight = juce::jmin(h, 12);

    label.setBounds(0, 0, w, captionHeight);
    // Applied again here so that a textBoxHeight changed by the owner takes effect on the next
    // resized, with the value box as wide as the knob.
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, w, textBoxHeight);
    slider.setBounds(0, captionHeight, w, juce::jmax(0, h - captionHeight));
}
