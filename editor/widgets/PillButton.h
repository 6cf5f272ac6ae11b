#pragma once

#include "editor/look/UiCaches.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The paths a pill icon painter clears and refills on every paint.
struct PillIconScratch
{
    juce::Path line, head;
};

// Draws the line icon of a pill button, centred on `centre`, in the current colour of g.
// Kinds: 1 edit, 2 undo, 3 redo, 4 mirror, 5 invert, 6 clear, 7 save, 9 list; any other draws
// nothing. The form without scratch builds its paths afresh, for an icon drawn once.
void drawPillIcon(juce::Graphics& g, int kind, juce::Point<float> centre, float size, PillIconScratch& scratch);
void drawPillIcon(juce::Graphics& g, int kind, juce::Point<float> centre, float size);

// A pill-shaped push button with an optional icon (kind, see drawPillIcon), an optional bold
// caption (the button text), its own accent colour and an "active" look. Clicks, hover, press,
// enablement and tooltips are juce::Button's.
class PillButton : public juce::Button
{
public:
    enum IconKind
    {
        noIcon = 0,
        editIcon = 1,
        undoIcon = 2,
        redoIcon = 3,
        mirrorIcon = 4,
        invertIcon = 5,
        clearIcon = 6,
        saveIcon = 7,
        listIcon = 9
    };

    PillButton(const juce::String& buttonText, int iconKind);
    ~PillButton() override;

    // Where the parts of a button of a given size go; paintButton draws from this.
    struct Layout
    {
        juce::Rectangle<float> pill; // inset by 1 on every side
        float corner = 0.0f;         // half the pill's height: a full pill
        bool hasIcon = false;        // any kind but 0 (unknown kinds draw nothing there)
        juce::Point<float> iconCentre;
        juce::Rectangle<int> captionBox; // whole units, never negative
    };

    // An icon sits at the left end of the pill when there is a caption, in the middle of the
    // button when there is none; the caption box then starts past the icon.
    static Layout layoutFor(int width, int height, bool hasText, int iconKind);

    void paintButton(juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Set by the owner, which repaints the button afterwards.
    bool active = false;
    juce::Colour colour;
    float fontHeight = 8.6f;
    int kind = 0;

private:
    PillIconScratch iconScratch;
    ReusableGradient activeFill;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PillButton)
};

// The small round "i" button that opens the About panel; the owner sets onClick.
class InfoButton : public juce::Button
{
public:
    explicit InfoButton(const juce::String& productName);
    ~InfoButton() override;

    // The disc and the i mark of a button of a given size; paintButton draws from this.
    struct Geometry
    {
        juce::Rectangle<float> disc; // the largest square that fits inside a 1.5 margin, centred
        float dotDiameter = 0.0f;
        juce::Point<float> dotCentre;
        juce::Rectangle<float> stem;
        float stemCorner = 0.0f;
    };

    static Geometry geometryFor(int width, int height);

    void paintButton(juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InfoButton)
};
