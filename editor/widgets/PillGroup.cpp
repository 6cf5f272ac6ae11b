/*
 * Implements two rows of pill selectors. PillGroup runs through a ParameterAttachment, whose
 * callback sets selected and repaints. A click writes the parameter, not selected, so the
 * highlight moves only when the new value comes back through that callback. PillChooser keeps its
 * own selection and reports clicks through onChange. Both work out segment geometry from the
 * current size on every call.
 */
#include "PillGroup.h"

#include "../look/Palette.h"
#include "../look/UiCaches.h"

#include <cmath>

namespace
{
constexpr float groupGap = 3.0f;
constexpr float chooserGap = 2.0f;
} // namespace

PillGroup::PillGroup(juce::RangedAudioParameter& parameter, juce::StringArray labelsToUse, bool isVertical)
    : labels(std::move(labelsToUse)), vertical(isVertical), attachment(parameter,
                                                                       [this](float value)
                                                                       {
                                                                           // The callback gets the parameter's value in its own
                                                                           // range, so a choice value of 2.0 rounds to segment
                                                                           // 2.
                                                                           selected = juce::roundToInt(value);
                                                                           repaint();
                                                                       })
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // Pushes the parameter's current value through the callback once, so selected matches it
    // before the first paint.
    attachment.sendInitialUpdate();
}

PillGroup::~PillGroup() = default;

juce::Rectangle<float> PillGroup::segmentBounds(int index) const
{
    const auto n = labels.size();
    if (index < 0 || index >= n)
        return {};

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto gaps = groupGap * (float) (n - 1);

    if (vertical)
    {
        // For a horizontal group 100 wide with 3 labels: the gaps take 6, each segment is 31.33
        // wide, and segment 1 starts at 34.33.
        const auto sh = (h - gaps) / (float) n;
        return { 0.0f, (float) index * (sh + groupGap), w, sh };
    }

    const auto sw = (w - gaps) / (float) n;
    return { (float) index * (sw + groupGap), 0.0f, sw, h };
}

int PillGroup::segmentAt(juce::Point<float> p) const
{
    for (int i = 0; i < labels.size(); ++i)
    {
        const auto r = segmentBounds(i);
        // Half the 3-unit gap on every side. Adjacent segments meet at the gap's middle, right
        // edges excluded, so no point between them is dead.
        const auto left = r.getX() - 1.5f, top = r.getY() - 1.5f;
        const auto right = left + juce::jmax(r.getWidth() + 3.0f, 0.0f);
        const auto bottom = top + juce::jmax(r.getHeight() + 3.0f, 0.0f);

        if (p.x >= left && p.x < right && p.y >= top && p.y < bottom)
            return i;
    }

    return -1;
}

void PillGroup::mouseMove(const juce::MouseEvent& e)
{
    const auto h = segmentAt(e.position);
    if (h != hovered)
    {
        hovered = h;
        repaint();
    }
}

void PillGroup::mouseExit(const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

void PillGroup::mouseDown(const juce::MouseEvent& e)
{
    const auto i = segmentAt(e.position);
    if (i >= 0 && i < labels.size())
        attachment.setValueAsCompleteGesture((float) i);
}

void PillGroup::paint(juce::Graphics& g)
{
    const auto font = cachedFont(fontHeight, (juce::uint8) juce::Font::bold, 0.06f);

    for (int i = 0; i < labels.size(); ++i)
    {
        const auto s = segmentBounds(i);
        const juce::Rectangle<float> r(s.getX() + 0.5f, s.getY() + 0.5f, juce::jmax(s.getWidth() - 1.0f, 0.0f),
                                       juce::jmax(s.getHeight() - 1.0f, 0.0f));
        // Half the shorter side, so each segment is rounded into a full pill in either
        // orientation.
        const auto corner = juce::jmin(r.getWidth(), r.getHeight()) / 2.0f;
        juce::Colour outline, text;

        if (i == selected)
        {
            g.setColour(Palette::accent.withAlpha((juce::uint8) 36));
            // The selected segment gets a glow one unit larger than its pill. A vertical gradient
            // then runs from accent at its top to deep at its bottom.
            g.fillRoundedRectangle(r.expanded(1.0f), corner + 1.0f);
            selectedFill.apply(g, Palette::accent.withAlpha((juce::uint8) 97), { 0.0f, r.getY() },
                               Palette::deep.withAlpha((juce::uint8) 64), { 0.0f, r.getBottom() }, false);
            g.fillRoundedRectangle(r, corner);
            outline = Palette::accent.withAlpha((juce::uint8) 230);
            text = Palette::white;
        }
        else
        {
            const auto isHovered = i == hovered;
            g.setColour(Palette::white.withAlpha((juce::uint8)(isHovered ? 20 : 10)));
            g.fillRoundedRectangle(r, corner);
            outline = Palette::white.withAlpha((juce::uint8)(isHovered ? 56 : 31));
            text = Palette::ink.withAlpha((juce::uint8)(isHovered ? 242 : 184));
        }

        g.setColour(outline);
        g.drawRoundedRectangle(r, corner, 1.0f);

        const auto x = juce::roundToInt(r.getX()), y = juce::roundToInt(r.getY());
        const auto w = juce::roundToInt(r.getWidth()), h = juce::roundToInt(r.getHeight());
        g.setColour(text);
        g.setFont(font);
        // Two units of padding on each side. A label that does not fit is squeezed to 75% width on
        // a single line.
        g.drawFittedText(labels[i], x + 2, y, juce::jmax(w - 4, 0), juce::jmax(h, 0), juce::Justification::centred, 1,
                         0.75f);
    }
}

PillChooser::PillChooser(juce::StringArray choicesToUse) : choices(std::move(choicesToUse))
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

PillChooser::~PillChooser() = default;

int PillChooser::indexAt(float x) const
{
    const auto n = choices.size();
    if (n < 1)
        return -1;

    // For a width of 90 and 3 choices the parts are 30 wide: x = 45 gives 1, x = -5 clamps to 0,
    // and x = 200 clamps to 2.
    const auto partWidth = (double) getWidth() / (double) n;
    if (!(partWidth > 0.0))
        return 0;

    const auto q = (double) x / partWidth;
    // A NaN x makes q NaN, which jlimit would pass through unclamped, so it is caught here.
    if (std::isnan(q))
        return 0;

    // Clamped before the conversion, so no value outside the int range is ever converted.
    return (int) juce::jlimit(0.0, (double) (n - 1), q);
}

void PillChooser::mouseDown(const juce::MouseEvent& e)
{
    const auto i = indexAt(e.position.x);
    // Every click stores and reports the index, even one equal to the current selection. With no
    // choices that index is -1.
    selected = i;
    repaint();

    if (onChange)
        onChange(i);
}

void PillChooser::paint(juce::Graphics& g)
{
    const auto n = choices.size();
    if (n < 1)
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto sw = (w - chooserGap * (float) (n - 1)) / (float) n;
    // The pill is one unit narrower and shorter than its slot and offset by half a unit, so its
    // 1-unit outline stays inside the slot.
    const auto pillW = juce::jmax(sw - 1.0f, 0.0f);
    const auto pillH = juce::jmax(h - 1.0f, 0.0f);
    const auto corner = pillH / 2.0f;
    const auto font = cachedFont(fontHeight, (juce::uint8) juce::Font::bold, 0.04f);

    for (int i = 0; i < n; ++i)
    {
        const juce::Rectangle<float> r((float) i * (sw + chooserGap) + 0.5f, 0.5f, pillW, pillH);
        const auto isSelected = i == selected;

        g.setColour(isSelected ? Palette::accent.withAlpha((juce::uint8) 76)
                               : Palette::white.withAlpha((juce::uint8) 10));
        g.fillRoundedRectangle(r, corner);
        g.setColour(isSelected ? Palette::accent : Palette::white.withAlpha((juce::uint8) 31));
        g.drawRoundedRectangle(r, corner, 1.0f);

        g.setColour(isSelected ? Palette::white : Palette::ink.withAlpha((juce::uint8) 184));
        g.setFont(font);
        g.drawFittedText(choices[i], juce::roundToInt(r.getX()), 0, juce::roundToInt(r.getWidth()),
                         juce::roundToInt(r.getHeight()), juce::Justification::centred, 1, 0.7f);
    }
}
