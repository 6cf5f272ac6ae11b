#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws the line icon of a pill button, centred on `centre`, in the current colour of g.
// Kinds: 1 edit, 2 undo, 3 redo, 4 mirror, 5 invert, 6 clear, 7 save, 9 list; any other draws nothing.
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

    void paintButton(juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Set by the owner, which repaints the button afterwards.
    bool active = false;
    juce::Colour colour;
    float fontHeight = 8.6f;
    int kind = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PillButton)
};

// The small round "i" button that opens the About panel; the owner sets onClick.
class InfoButton : public juce::Button
{
public:
    explicit InfoButton(const juce::String& productName);
    ~InfoButton() override;

    void paintButton(juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InfoButton)
};
