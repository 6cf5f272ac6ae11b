#pragma once

#include "editor/look/UiCaches.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A segmented selector bound to a choice parameter: one pill per label, left to right (or top
// to bottom when vertical). A click sets the parameter as one complete host gesture; every change
// of the parameter moves the selection.
class PillGroup : public juce::Component
{
public:
    PillGroup(juce::RangedAudioParameter& parameter, juce::StringArray labels, bool vertical);
    ~PillGroup() override;

    // Segment i in local coordinates; gaps of 3 units between segments. Empty for an index
    // outside the labels.
    juce::Rectangle<float> segmentBounds(int index) const;

    // Index of the segment at a point (each segment grown by 1.5 units), or -1.
    int segmentAt(juce::Point<float> point) const;

    void mouseMove(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;

    float fontHeight = 8.4f;
    juce::StringArray labels;
    bool vertical = false;
    int selected = 0;
    int hovered = -1;

private:
    juce::ParameterAttachment attachment;
    ReusableGradient selectedFill;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PillGroup)
};

// A row of pills for a choice that is not a parameter (the curve editor's grid). A click
// selects the segment under it and reports its index through onChange.
class PillChooser : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit PillChooser(juce::StringArray choices);
    ~PillChooser() override;

    // The segment a click at x falls in: the width split into equal parts, clamped to the
    // choices. -1 without choices, 0 when the chooser has no width.
    int indexAt(float x) const;

    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;

    std::function<void(int)> onChange;
    float fontHeight = 8.2f;
    juce::StringArray choices;
    int selected = 0; // the owner may set it, then repaint

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PillChooser)
};
