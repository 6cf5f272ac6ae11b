#pragma once

#include "editor/look/UiCaches.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Geometry of one knob drawn in the area (x, y, width, height) with a diameter cap.
struct LiquidKnobGeometry
{
    float centreX = 0.0f;
    float centreY = 0.0f;
    float ringRadius = 0.0f; // track, value arc and pointer
    float bodyRadius = 0.0f; // the glassy disc
    bool large = false;      // cap above 60
};

LiquidKnobGeometry liquidKnobGeometry(int x, int y, int width, int height, float maxSize);

// Everything the knob painter needs besides the area; drawRotarySlider fills it from the slider.
struct LiquidKnobLook
{
    float sliderPos = 0.0f; // proportion of the travel, 0..1
    float startAngle = 0.0f;
    float endAngle = 0.0f;
    float maxSize = 46.0f;
    bool bipolar = false;
    bool hot = false;   // pointer over the knob or dragging it
    float phase = 0.0f; // wave offset, fixed per knob
    float time = 0.0f;  // animation clock, seconds
};

// The paths and fills that a knob painter clears and refills on every paint.
struct LiquidKnobScratch
{
    juce::Path track, arc, clip;
    ReusableGradient body;
    DrawingScratch liquid;
};

// Draws the liquid knob: track, value arc, body, liquid, centre line, highlight, pointer. The
// form without scratch builds its paths afresh, for a knob drawn once.
void drawLiquidKnob(juce::Graphics& g, int x, int y, int width, int height, const LiquidKnobLook& look,
                    LiquidKnobScratch& scratch);
void drawLiquidKnob(juce::Graphics& g, int x, int y, int width, int height, const LiquidKnobLook& look);

// The look-and-feel of the whole interface: stock component colours, popup menus, combo
// boxes and the liquid rotary knob. A slider's "maxSize" (double, default 46; above 60 the
// large style) and "bipolar" (bool) properties choose how its knob is drawn.
class LiquidLook : public juce::LookAndFeel_V4
{
public:
    LiquidLook();

    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                      int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;

    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle,
                          float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox(juce::Slider&) override;

    // The "maxSize" and "bipolar" properties of a slider, with their defaults.
    static float maxSizeOf(const juce::Component&);
    static bool isBipolar(const juce::Component&);

    // Wave offset of a knob: constant for its lifetime, different between neighbours.
    static float phaseOf(const juce::Component&);

private:
    // Reused by every knob and combo box drawn with this look, one at a time.
    LiquidKnobScratch knobScratch;
    juce::Path comboArrow;
};
