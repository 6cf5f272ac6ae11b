#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A card over the whole main panel: a translucent backdrop, a rounded card with an accent
// outline, and two pill buttons on the card (a secondary one and the primary one). It handles
// what every such overlay does alike: the pointer over the buttons, clicks on the buttons, in
// the card and on the backdrop, plain Return and Escape, the keyboard focus once it shows, and
// closing: hidden, then left for its owner to remove with a posted call, never deleting itself.
// A subclass lays out its card and buttons, draws what the card holds, and says what the
// buttons, the keys and a click on the backdrop do.
class OverlayCard : public juce::Component
{
public:
    // The button under the pointer.
    enum Hovered
    {
        hoveredNone = 0,
        hoveredSecondary = 1,
        hoveredPrimary = 2
    };

    // Colours and sizes of one kind of card.
    struct Style
    {
        juce::Colour backdrop;
        juce::Colour card;
        juce::Colour outline;
        float cornerSize = 10.0f;
        float outlineThickness = 1.2f;

        // Button fills, lit while the pointer is over the button.
        juce::Colour primaryFill, primaryFillLit;
        juce::Colour secondaryFill, secondaryFillLit;
        juce::Colour primaryOutline, secondaryOutline;
        juce::Colour labelColour;
        juce::Font labelFont;
    };

    ~OverlayCard() override;

    void mouseMove(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    bool keyPressed(const juce::KeyPress&) override;
    void parentHierarchyChanged() override;
    void paint(juce::Graphics&) override;

    bool isClosing() const noexcept { return closing; }
    int getHovered() const noexcept { return hovered; }
    juce::Rectangle<int> getCardBounds() const noexcept { return cardBounds; }

    // Return and Escape count only without a modifier; with one they belong to the host.
    static bool isPlainKey(const juce::KeyPress& key);
    // An outline drawn on whole pixels: the rectangle inset by half a pixel, never negative.
    static juce::Rectangle<float> halfInset(juce::Rectangle<int> area);

protected:
    explicit OverlayCard(Style style);

    // Where the card and its two buttons lie, in the overlay's coordinates; set by resized().
    void setCardLayout(juce::Rectangle<int> card, juce::Rectangle<int> secondary, juce::Rectangle<int> primary);
    juce::Rectangle<int> getPrimaryBounds() const noexcept { return primaryBounds; }
    juce::Rectangle<int> getSecondaryBounds() const noexcept { return secondaryBounds; }

    // Hides the overlay and marks it closed; false when it was closed already.
    bool finish();

    // What the card holds, drawn over the card and under the buttons.
    virtual void paintCard(juce::Graphics&) = 0;
    virtual juce::String primaryLabel() const = 0;
    virtual juce::String secondaryLabel() const = 0;
    virtual void primaryPressed() = 0;
    virtual void secondaryPressed() = 0;
    // A click on the backdrop, outside the card.
    virtual void backdropPressed() = 0;
    // Plain Return and Escape; both are consumed.
    virtual void returnPressed() = 0;
    virtual void escapePressed() = 0;
    // Runs once the overlay shows, from a posted call: takes the keyboard focus.
    virtual void takeFocus() { grabKeyboardFocus(); }

private:
    void drawButton(juce::Graphics&, juce::Rectangle<int> area, const juce::String& label, bool primary, bool lit);

    const Style style;
    juce::Rectangle<int> cardBounds, secondaryBounds, primaryBounds;
    bool closing = false;
    int hovered = hoveredNone;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OverlayCard)
};
