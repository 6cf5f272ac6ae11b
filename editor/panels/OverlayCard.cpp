/*
 * Implements the behaviour all overlays share. A subclass's resized passes the card and button
 * rectangles to setCardLayout, and mouseMove, mouseDown and paint all read those same rectangles.
 * Clicks and plain Return or Escape become the subclass's virtual handlers. finish sets closing
 * and hides the component, giving subclasses one gate for acting once. Keyboard focus is taken by
 * a posted call once the overlay shows.
 */
#include "editor/panels/OverlayCard.h"

// Without this the overlay couldn't hold focus, and keyPressed would never see Return or Escape.
OverlayCard::OverlayCard(Style s) : style(std::move(s)) { setWantsKeyboardFocus(true); }

OverlayCard::~OverlayCard() = default;

bool OverlayCard::isPlainKey(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown() && !mods.isCommandDown();
}

juce::Rectangle<float> OverlayCard::halfInset(juce::Rectangle<int> area)
{
    // Example: (10, 20, 100, 26) becomes (10.5, 20.5, 99, 25), so a 1-px stroke lands on whole
    // pixels.
    return { (float) area.getX() + 0.5f, (float) area.getY() + 0.5f, juce::jmax((float) area.getWidth() - 1.0f, 0.0f),
             juce::jmax((float) area.getHeight() - 1.0f, 0.0f) };
}

void OverlayCard::setCardLayout(juce::Rectangle<int> card, juce::Rectangle<int> secondary, juce::Rectangle<int> primary)
{
    cardBounds = card;
    secondaryBounds = secondary;
    primaryBounds = primary;
}

bool OverlayCard::finish()
{
    if (closing)
        return false;

    closing = true;
    setVisible(false);
    return true;
}

void OverlayCard::mouseMove(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    // Secondary is tested first here and in mouseDown, so if the rectangles overlap the secondary
    // button wins in both.
    const auto now = secondaryBounds.contains(point) ? hoveredSecondary
                     : primaryBounds.contains(point) ? hoveredPrimary
                                                     : hoveredNone;
    // Repaints only when the lit button changes, not on every move.
    if (now != hovered)
    {
        hovered = now;
        repaint();
    }
}

void OverlayCard::mouseExit(const juce::MouseEvent&)
{
    if (hovered != hoveredNone)
    {
        hovered = hoveredNone;
        repaint();
    }
}

void OverlayCard::mouseDown(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();

    // A click inside the card but off both buttons does nothing; only a click outside the card
    // counts as the backdrop.
    if (secondaryBounds.contains(point))
        secondaryPressed();
    else if (primaryBounds.contains(point))
        primaryPressed();
    else if (!cardBounds.contains(point))
        backdropPressed();
}

bool OverlayCard::keyPressed(const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    // Returning false leaves other keys, and modified Return or Escape, to the parent components.
    if (!isPlainKey(key) || (code != juce::KeyPress::returnKey && code != juce::KeyPress::escapeKey))
        return false;

    if (code == juce::KeyPress::returnKey)
        returnPressed();
    else
        escapePressed();

    return true;
}

void OverlayCard::parentHierarchyChanged()
{
    // This also fires on removal and reparenting; only a showing overlay posts the focus call.
    if (!isShowing())
        return;

    juce::MessageManager::callAsync(
        [safe = juce::Component::SafePointer<OverlayCard>(this)]
        {
            // The SafePointer is null if the overlay was deleted before the call runs, and
            // isShowing is checked again because finish may have hidden it meanwhile.
            if (safe != nullptr && safe->isShowing())
                safe->takeFocus();
        });
}

void OverlayCard::paint(juce::Graphics& g)
{
    g.fillAll(style.backdrop);

    g.setColour(style.card);
    g.fillRoundedRectangle(cardBounds.toFloat(), style.cornerSize);
    g.setColour(style.outline);
    g.drawRoundedRectangle(halfInset(cardBounds), style.cornerSize, style.outlineThickness);

    // Subclass content goes over the card and under the buttons, which are drawn last.
    paintCard(g);

    drawButton(g, secondaryBounds, secondaryLabel(), false, hovered == hoveredSecondary);
    drawButton(g, primaryBounds, primaryLabel(), true, hovered == hoveredPrimary);
}

void OverlayCard::drawButton(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label, bool primary,
                             bool lit)
{
    // Zero-size button rectangles from a cramped layout draw nothing.
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;

    const auto pill = halfInset(area);
    // A corner of half the height makes the ends fully round.
    const auto corner = pill.getHeight() / 2.0f;

    if (primary)
        g.setColour(lit ? style.primaryFillLit : style.primaryFill);
    else
        g.setColour(lit ? style.secondaryFillLit : style.secondaryFill);
    g.fillRoundedRectangle(pill, corner);

    g.setColour(primary ? style.primaryOutline : style.secondaryOutline);
    g.drawRoundedRectangle(pill, corner, 1.0f);

    g.setColour(style.labelColour);
    g.setFont(style.labelFont);
    g.drawText(label, area, juce::Justification::centred, true);
}
