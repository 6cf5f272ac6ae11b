/*
 * Gives the editor its look and feel. It sets palette colours on the standard widgets, draws combo
 * boxes and popup menus in the same style, and draws each rotary slider as a liquid knob.
 * drawRotarySlider gathers the slider's state into a LiquidKnobLook: the component properties
 * "maxSize" and "bipolar", a wave phase derived from the component and the animation clock. It
 * then hands that to drawLiquidKnob with knobScratch for its paths and gradients.
 * liquidKnobGeometry sizes the ring and body from the bounds, and the body is filled by fillLiquid
 * clipped to a circle.
 */
#include "LiquidLook.h"

#include "Drawing.h"
#include "Palette.h"
#include "UiCaches.h"

#include <cmath>

namespace
{
const juce::Colour knobBodyTop { 0xff0d2530u };
const juce::Colour knobBodyBottom { 0xff03090du };
const juce::Colour buttonFace { 0xff0d2530u };

constexpr juce::uint8 plainStyle = (juce::uint8) juce::Font::plain;
constexpr juce::uint8 boldStyle = (juce::uint8) juce::Font::bold;

// Curved joins and rounded caps, used for every arc and for the combo arrow.
juce::PathStrokeType roundStroke(float thickness)
{
    return juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// An empty path or an empty clip has nothing to stroke.
bool canDraw(const juce::Graphics& g, const juce::Path& path)
{
    return !path.isEmpty() && !g.getClipBounds().isEmpty();
}
} // namespace

// The ring radius is half the smallest of width, height and maxSize, less a margin that is larger
// for large knobs (maxSize above 60). For example, an 80 x 80 knob with maxSize 46 is small: ring
// 23 - 3 = 20, body 20 - 5.5 = 14.5.
LiquidKnobGeometry liquidKnobGeometry(int x, int y, int width, int height, float maxSize)
{
    LiquidKnobGeometry geo;
    geo.large = maxSize > 60.0f;
    geo.centreX = (float) x + (float) width / 2.0f;
    geo.centreY = (float) y + (float) height / 2.0f;
    geo.ringRadius = juce::jmin((float) width, (float) height, maxSize) / 2.0f - (geo.large ? 6.0f : 3.0f);
    geo.bodyRadius = geo.ringRadius - (geo.large ? 9.0f : 5.5f);
    return geo;
}

void drawLiquidKnob(juce::Graphics& g, int x, int y, int width, int height, const LiquidKnobLook& look)
{
    LiquidKnobScratch scratch;
    drawLiquidKnob(g, x, y, width, height, look, scratch);
}

void drawLiquidKnob(juce::Graphics& g, int x, int y, int width, int height, const LiquidKnobLook& look,
                    LiquidKnobScratch& scratch)
{
    const auto geo = liquidKnobGeometry(x, y, width, height, look.maxSize);
    const auto cx = geo.centreX, cy = geo.centreY, r = geo.ringRadius;
    const auto large = geo.large;

    // A knob squeezed below its ring draws nothing rather than a mirrored ring.
    if (!(r > 0.0f) || !std::isfinite(r))
        return;

    // A non-finite position draws as 0, and other positions are clamped to 0..1. v is the matching
    // angle between startAngle and endAngle.
    const auto pos = std::isfinite(look.sliderPos) ? juce::jlimit(0.0f, 1.0f, look.sliderPos) : 0.0f;
    const auto start = look.startAngle, end = look.endAngle;
    const auto v = start + pos * (end - start);
    auto& track = scratch.track;
    track.clear();
    track.addCentredArc(cx, cy, r, r, 0.0f, start, end, true);
    g.setColour(Palette::white.withAlpha((juce::uint8) 20));
    if (canDraw(g, track))
        g.strokePath(track, roundStroke(large ? 4.0f : 2.5f));

    // A bipolar knob fills from the middle of its range toward the value; any other knob fills
    // from the start. For example, with start -2.4, end 2.4 and pos 0.25, bipolar gives reference
    // 0 and v -1.2, so the arc spans -1.2..0.
    const auto reference = look.bipolar ? (start + end) * 0.5f : start;

    // A value sitting on its reference would make an empty arc, so none is drawn.
    if (std::abs(v - reference) > 0.001f)
    {
        auto& arc = scratch.arc;
        arc.clear();
        // jmin and jmax order the ends, since a bipolar value can lie on either side of its
        // reference.
        arc.addCentredArc(cx, cy, r, r, 0.0f, juce::jmin(v, reference), juce::jmax(v, reference), true);

        if (canDraw(g, arc))
        {
            // A wide faint stroke under a narrow solid one gives the arc its glow, which is
            // brighter while the knob is hot.
            g.setColour(Palette::accent.withAlpha(look.hot ? 0.28f : 0.16f));
            g.strokePath(arc, roundStroke(large ? 11.0f : 7.0f));
            g.setColour(Palette::accent);
            g.strokePath(arc, roundStroke(large ? 4.0f : 2.5f));
        }
    }

    // Without room for its body the knob keeps only its ring and arc.
    const auto b = geo.bodyRadius;
    if (!(b > 0.0f))
        return;

    const juce::Rectangle<float> body(cx - b, cy - b, 2.0f * b, 2.0f * b);

    scratch.body.apply(g, knobBodyTop, { 0.0f, cy - b }, knobBodyBottom, { 0.0f, cy + b }, false);
    g.fillEllipse(body);

    {
        // The clip is restored after the liquid, so the highlight, outline and dot below are not
        // confined to the body.
        juce::Graphics::ScopedSaveState state(g);
        auto& clip = scratch.clip;
        clip.clear();
        clip.addEllipse(body);
        g.reduceClipRegion(clip);

        // A large hot knob gets waves 1.8 · 2.2 = 3.96 units high; a small idle one gets 1.2.
        const auto waveHeight = (large ? 1.8f : 1.0f) * (look.hot ? 2.2f : 1.2f);
        // The level runs from 0.06 at pos 0 to 0.96 at pos 1, so an empty knob still shows a thin
        // layer and a full one keeps a gap at its top.
        fillLiquid(g, body, 0.06f + 0.9f * pos, look.time, look.phase, Palette::accent.withAlpha((juce::uint8) 191),
                   Palette::deep.withAlpha((juce::uint8) 89), waveHeight, scratch.liquid);
    }

    // The centre line is inset 2 units each side, so it needs a body wider than 4 units. cy is
    // truncated so the 1-unit line starts on a whole unit.
    if (look.bipolar && 2.0f * b > 4.0f)
    {
        g.setColour(Palette::white.withAlpha((juce::uint8) 64));
        g.fillRect(cx - b + 2.0f, (float) (int) cy, 2.0f * b - 4.0f, 1.0f);
    }

    // A faint small ellipse near the top left acts as a highlight, then a 1-unit outline goes
    // around the body.
    g.setColour(Palette::white.withAlpha((juce::uint8) 26));
    g.fillEllipse(cx - b + 0.35f * b, cy - b + 0.22f * b, 0.55f * b, 0.28f * b);
    g.drawEllipse(body, 1.0f);

    // The dot sits on the ring at angle v, measured clockwise from straight up (sin gives x, minus
    // cos gives y).
    const auto px = cx + r * std::sin(v);
    const auto py = cy - r * std::cos(v);
    const auto dot = large ? 14.0f : 9.0f;
    // A translucent dot of full size, then a white core half its diameter.
    g.setColour(Palette::accent.withAlpha((juce::uint8) 89));
    g.fillEllipse(px - dot * 0.5f, py - dot * 0.5f, dot, dot);
    g.setColour(Palette::white);
    g.fillEllipse(px - dot * 0.25f, py - dot * 0.25f, dot * 0.5f, dot * 0.5f);
}

// Transparent text-box outlines, text-box backgrounds and editor outlines leave only the text on
// the dark panels; focus and highlights use the accent.
LiquidLook::LiquidLook()
{
    const auto transparent = juce::Colour(0x00000000u);

    setColour(juce::Slider::textBoxTextColourId, Palette::ink);
    setColour(juce::Slider::textBoxOutlineColourId, transparent);
    setColour(juce::Slider::textBoxBackgroundColourId, transparent);
    setColour(juce::Slider::textBoxHighlightColourId, Palette::accent.withAlpha(0.35f));
    setColour(juce::Label::textColourId, Palette::ink);
    setColour(juce::ComboBox::textColourId, Palette::ink);
    setColour(juce::ComboBox::arrowColourId, Palette::accent);
    setColour(juce::PopupMenu::textColourId, Palette::ink);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, Palette::accent.withAlpha(0.25f));
    setColour(juce::PopupMenu::highlightedTextColourId, Palette::white);
    setColour(juce::TextEditor::backgroundColourId, Palette::background);
    setColour(juce::TextEditor::textColourId, Palette::ink);
    setColour(juce::TextEditor::highlightColourId, Palette::accent.withAlpha(0.35f));
    setColour(juce::TextEditor::outlineColourId, transparent);
    setColour(juce::TextEditor::focusedOutlineColourId, Palette::accent);
    setColour(juce::CaretComponent::caretColourId, Palette::accent);
    setColour(juce::TooltipWindow::backgroundColourId, Palette::background.withAlpha(0.95f));
    setColour(juce::TooltipWindow::textColourId, Palette::ink);
    setColour(juce::TooltipWindow::outlineColourId, Palette::accent.withAlpha(0.4f));
    setColour(juce::AlertWindow::backgroundColourId, Palette::background);
    setColour(juce::AlertWindow::textColourId, Palette::ink);
    setColour(juce::AlertWindow::outlineColourId, Palette::accent.withAlpha(0.5f));
    setColour(juce::TextButton::buttonColourId, buttonFace);
    setColour(juce::TextButton::textColourOffId, Palette::ink);
    setColour(juce::PopupMenu::headerTextColourId, Palette::accent);
}

// The "maxSize" property caps the knob's diameter. A component without it is drawn at 46, below
// the 60 that makes a knob large.
float LiquidLook::maxSizeOf(const juce::Component& c)
{
    return (float) static_cast<double>(c.getProperties().getWithDefault("maxSize", 46.0));
}

bool LiquidLook::isBipolar(const juce::Component& c)
{
    return static_cast<bool>(c.getProperties().getWithDefault("bipolar", false));
}

// The component's address gives each knob its own fixed phase, so neighbouring knobs' liquid does
// not move in step. The remainder modulo 997 times 0.37 gives at most 996 · 0.37 ≈ 369 radians.
float LiquidLook::phaseOf(const juce::Component& c)
{
    const auto identity = (juce::int64)(juce::pointer_sized_int) &c;
    return (float) (identity % 997) * 0.37f;
}

// A plain background and a 1-pixel accent border.
void LiquidLook::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.fillAll(Palette::background);
    g.setColour(Palette::accent.withAlpha(0.3f));
    g.drawRect(0, 0, width, height, 1);
}

juce::Font LiquidLook::getPopupMenuFont() { return cachedFont(12.5f, plainStyle, 0.0f); }

// The body is inset by half a unit and made one unit smaller, so its 1-unit outline lands inside
// the bounds. A corner of half the height makes the ends fully round, and the fill brightens while
// the mouse is over the box.
void LiquidLook::drawComboBox(juce::Graphics& g, int width, int height, bool /*isButtonDown*/, int /*buttonX*/,
                              int /*buttonY*/, int /*buttonW*/, int /*buttonH*/, juce::ComboBox& box)
{
    const auto w = (float) juce::jmax(width - 1, 0);
    const auto h = (float) juce::jmax(height - 1, 0);
    const juce::Rectangle<float> bodyArea(0.5f, 0.5f, w, h);
    const auto corner = h / 2.0f;

    g.setColour(Palette::white.withAlpha(box.isMouseOver(false) ? 0.09f : 0.05f));
    g.fillRoundedRectangle(bodyArea, corner);
    g.setColour(Palette::accent.withAlpha((juce::uint8) 89));
    g.drawRoundedRectangle(bodyArea, corner, 1.0f);

    // The arrow is a 6 x 3 chevron centred 11 units from the right edge, rebuilt in comboArrow on
    // each paint.
    const auto ax = (float) width - 11.0f;
    const auto cy = (float) height / 2.0f;
    auto& arrow = comboArrow;
    arrow.clear();
    arrow.startNewSubPath(ax - 3.0f, cy - 1.5f);
    arrow.lineTo(ax, cy + 1.5f);
    arrow.lineTo(ax + 3.0f, cy - 1.5f);

    g.setColour(Palette::accent);
    if (canDraw(g, arrow))
        g.strokePath(arrow, roundStroke(1.4f));
}

juce::Font LiquidLook::getComboBoxFont(juce::ComboBox&) { return cachedFont(10.5f, boldStyle, 0.0f); }

// The text starts 8 units in and ends 17 units before the right edge, clear of the arrow. The
// border, scale and justification are set only when they differ, while the font is set on every
// call.
void LiquidLook::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    label.setBounds(8, 0, juce::jmax(0, box.getWidth() - 25), box.getHeight());

    if (label.getBorderSize() != juce::BorderSize<int>(0))
        label.setBorderSize(juce::BorderSize<int>(0));

    if (label.getMinimumHorizontalScale() != 0.75f)
        label.setMinimumHorizontalScale(0.75f);

    label.setFont(getComboBoxFont(box));

    if (label.getJustificationType() != juce::Justification(juce::Justification::centredLeft))
        label.setJustificationType(juce::Justification::centredLeft);
}

// hot covers both hovering and dragging; the clock read on each paint is what moves the liquid.
void LiquidLook::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                  float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    LiquidKnobLook look;
    look.sliderPos = sliderPos;
    look.startAngle = rotaryStartAngle;
    look.endAngle = rotaryEndAngle;
    look.maxSize = maxSizeOf(slider);
    look.bipolar = isBipolar(slider);
    look.hot = slider.isMouseOverOrDragging(false);
    look.phase = phaseOf(slider);
    look.time = animationClock();

    drawLiquidKnob(g, x, y, width, height, look, knobScratch);
}

// Restyles the base look's text box: large knobs get a 14-unit bold font and others a 10-unit
// plain one, centred in the palette's ink.
juce::Label* LiquidLook::createSliderTextBox(juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox(slider);
    const auto large = maxSizeOf(slider) > 60.0f;

    label->setFont(large ? cachedFont(14.0f, boldStyle, 0.0f) : cachedFont(10.0f, plainStyle, 0.0f));
    label->setJustificationType(juce::Justification::centred);
    label->setColour(juce::Label::textColourId, Palette::ink);
    return label;
}
