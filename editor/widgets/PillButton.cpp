/*
 * Paints the pill-shaped buttons, the round info button and the line icons the pill buttons carry.
 * The geometry comes from the static layoutFor and geometryFor, which take only a size, so
 * paintButton recomputes it on every paint. drawPillIcon builds each icon in the paths of a
 * PillIconScratch, clearing them first, then strokes or fills it in the caller's current colour.
 * PillButton keeps its own scratch paths and gradient, which its repeated paints reuse.
 */
#include "PillButton.h"

#include "../look/Palette.h"
#include "../look/UiCaches.h"

namespace
{
juce::PathStrokeType standardStroke()
{
    return juce::PathStrokeType(1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

juce::PathStrokeType thinStroke() { return juce::PathStrokeType(1.0f); }

juce::PathStrokeType saveStroke() { return juce::PathStrokeType(1.2f); }

// Drawing is skipped for an empty path, or when the clip region is empty, as when the whole button
// lies outside the area being repainted.
bool canDraw(const juce::Graphics& g, const juce::Path& path)
{
    return !path.isEmpty() && !g.getClipBounds().isEmpty();
}

void strokeIfVisible(juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& stroke)
{
    if (canDraw(g, path))
        g.strokePath(path, stroke);
}

void fillIfVisible(juce::Graphics& g, const juce::Path& path)
{
    if (canDraw(g, path))
        g.fillPath(path);
}

// Closing the sub-path joins the stroke back to the first corner, so a stroked triangle shows all
// three sides.
void addTriangle(juce::Path& path, float x1, float y1, float x2, float y2, float x3, float y3)
{
    path.startNewSubPath(x1, y1);
    path.lineTo(x2, y2);
    path.lineTo(x3, y3);
    path.closeSubPath();
}

void addLine(juce::Path& path, float x1, float y1, float x2, float y2)
{
    path.startNewSubPath(x1, y1);
    path.lineTo(x2, y2);
}
} // namespace

void drawPillIcon(juce::Graphics& g, int kind, juce::Point<float> centre, float s)
{
    PillIconScratch scratch;
    drawPillIcon(g, kind, centre, s, scratch);
}

void drawPillIcon(juce::Graphics& g, int kind, juce::Point<float> centre, float s, PillIconScratch& scratch)
{
    const auto cx = centre.x, cy = centre.y;
    auto& path = scratch.line;
    path.clear();

    switch (kind)
    {
    case PillButton::editIcon:
        path.startNewSubPath(cx - s, cy + s);
        path.lineTo(cx - s + 1.2f, cy + s - 3.0f);
        path.lineTo(cx + s - 1.5f, cy - s + 0.5f);
        path.lineTo(cx + s, cy - s + 2.0f);
        path.lineTo(cx - s + 3.0f, cy + s - 1.2f);
        path.closeSubPath();
        strokeIfVisible(g, path, standardStroke());
        break;

    case PillButton::undoIcon:
    case PillButton::redoIcon:
    {
        // d mirrors the arc and arrowhead left to right. -1 puts the head on the left for undo,
        // and 1 puts it on the right for redo.
        const auto d = kind == PillButton::undoIcon ? -1.0f : 1.0f;
        // The arc opens its own sub-path: joined to the path's start it would draw a line
        // from the origin.
        path.addCentredArc(cx, cy + 1.0f, s, 0.8f * s, 0.0f, 1.2f * d, -1.6f * d, true);
        strokeIfVisible(g, path, standardStroke());

        const auto x = cx + 0.93f * s * d;
        const auto y = cy + 1.0f - 0.28f * s;
        auto& head = scratch.head;
        head.clear();
        addTriangle(head, x + 2.0f * d, y - 2.6f, x + 2.4f * d, y + 2.0f, x - 1.8f * d, y + 0.2f);
        fillIfVisible(g, head);
        break;
    }

    case PillButton::mirrorIcon:
        // The mirror axis is stroked thin on its own first. The path is then cleared and reused
        // for two right triangles, each with its vertical side 1.5 units from the axis.
        addLine(path, cx, cy - s, cx, cy + s);
        strokeIfVisible(g, path, thinStroke());
        path.clear();
        addTriangle(path, cx - 1.5f, cy - 0.6f * s, cx - 1.5f, cy + 0.6f * s, cx - s - 1.0f, cy + 0.6f * s);
        addTriangle(path, cx + 1.5f, cy - 0.6f * s, cx + 1.5f, cy + 0.6f * s, cx + s + 1.0f, cy + 0.6f * s);
        strokeIfVisible(g, path, standardStroke());
        break;

    case PillButton::invertIcon:
        // Same pattern as mirror, turned a quarter: a horizontal axis, with triangles above and
        // below it, each with its horizontal side 1.5 units from the axis.
        addLine(path, cx - s, cy, cx + s, cy);
        strokeIfVisible(g, path, thinStroke());
        path.clear();
        addTriangle(path, cx - 0.6f * s, cy - 1.5f, cx + 0.6f * s, cy - 1.5f, cx + 0.6f * s, cy - s - 1.0f);
        addTriangle(path, cx - 0.6f * s, cy + 1.5f, cx + 0.6f * s, cy + 1.5f, cx + 0.6f * s, cy + s + 1.0f);
        strokeIfVisible(g, path, standardStroke());
        break;

    case PillButton::clearIcon:
        addLine(path, cx - 0.7f * s, cy - 0.7f * s, cx + 0.7f * s, cy + 0.7f * s);
        addLine(path, cx + 0.7f * s, cy - 0.7f * s, cx - 0.7f * s, cy + 0.7f * s);
        strokeIfVisible(g, path, standardStroke());
        break;

    case PillButton::saveIcon:
        path.addRoundedRectangle(cx - s, cy - s, 2.0f * s, 2.0f * s, 1.5f);
        path.addRectangle(cx - 0.5f * s, cy - 0.9f * s, s, 0.6f * s);
        strokeIfVisible(g, path, saveStroke());
        break;

    case PillButton::listIcon:
        for (const auto y : { cy - 0.7f * s, cy, cy + 0.7f * s })
            addLine(path, cx - s, y, cx + s, y);
        strokeIfVisible(g, path, standardStroke());
        break;

    default:
        break;
    }
}

PillButton::PillButton(const juce::String& buttonText, int iconKind)
    : juce::Button(buttonText), colour(Palette::accent), kind(iconKind)
{
    setButtonText(buttonText);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

PillButton::~PillButton() = default;

PillButton::Layout PillButton::layoutFor(int width, int height, bool hasText, int iconKind)
{
    Layout layout;
    const auto pillW = (float) juce::jmax(width - 2, 0);
    const auto pillH = (float) juce::jmax(height - 2, 0);
    layout.pill = { 1.0f, 1.0f, pillW, pillH };
    layout.corner = pillH / 2.0f;

    // Whole units, rounded as JUCE rounds (halves to even).
    auto boxX = 7;
    auto boxW = juce::jmax(juce::roundToInt(pillW) - 12, 0);
    const auto boxH = juce::jmax(juce::roundToInt(pillH), 0);

    layout.hasIcon = iconKind != noIcon;

    if (layout.hasIcon)
    {
        layout.iconCentre = hasText ? juce::Point<float>(layout.corner + 5.0f, layout.corner + 1.0f)
                                    : juce::Point<float>(pillW / 2.0f + 1.0f, layout.corner + 1.0f);

        if (hasText)
        {
            // For an 80 by 20 button with icon and text: the pill is 78 by 18, the corner 9 and
            // the icon centre (14, 10). boxW starts at 66 and newX is 7 + 15 = 22, so boxW becomes
            // 66 - 22 + 7 = 51. The caption box moves right while its right edge stays at 73.
            const auto newX = 7 + juce::roundToInt(layout.corner + 6.0f);
            boxW = juce::jmax(boxW - newX + 7, 0);
            boxX = newX;
        }
    }

    layout.captionBox = { boxX, 1, boxW, boxH };
    return layout;
}

void PillButton::paintButton(juce::Graphics& g, bool over, bool down)
{
    const auto enabled = isEnabled();
    const auto caption = getButtonText();
    const auto hasText = caption.isNotEmpty();
    const auto layout = layoutFor(getWidth(), getHeight(), hasText, kind);
    const auto pill = layout.pill;
    const auto corner = layout.corner;

    if (active)
    {
        g.setColour(colour.withAlpha(0.14f));
        // The active halo covers the whole button, one unit past the pill on every side with a
        // corner one unit larger. The gradient fill then goes over the pill itself.
        g.fillRoundedRectangle(0.0f, 0.0f, pill.getWidth() + 2.0f, pill.getHeight() + 2.0f, corner + 1.0f);
        activeFill.apply(g, colour.withAlpha(0.38f), { 0.0f, 1.0f }, Palette::deep.withAlpha(0.25f),
                         { 0.0f, pill.getHeight() + 1.0f }, false);
        g.fillRoundedRectangle(pill, corner);
    }

    g.setColour(Palette::white.withAlpha(down ? 0.14f : (over && enabled ? 0.09f : 0.045f)));
    g.fillRoundedRectangle(pill, corner);

    const auto outlineAlpha = active ? 0.95f : (enabled ? (over ? 0.9f : 0.45f) : 0.15f);
    g.setColour(colour.withAlpha(outlineAlpha));
    g.drawRoundedRectangle(pill, corner, 1.0f);

    // Icon and caption turn white when the button is active, or hovered while enabled. A disabled
    // button uses a faded dim colour.
    const auto ink = (active || (over && enabled)) ? Palette::white
                                                   : (enabled ? colour.withAlpha(1.0f) : Palette::dim.withAlpha(0.5f));
    g.setColour(ink);

    if (layout.hasIcon)
        drawPillIcon(g, kind, layout.iconCentre, 4.2f, iconScratch);

    if (hasText)
    {
        g.setColour(ink);
        g.setFont(cachedFont(fontHeight, (juce::uint8) juce::Font::bold, 0.1f));
        g.drawFittedText(caption, layout.captionBox, juce::Justification::centred, 1, 0.8f);
    }
}

InfoButton::InfoButton(const juce::String& productName) : juce::Button("infos")
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // The tooltip and the accessible title are set from fixed UTF-8 strings, the title ending with
    // productName.
    setTooltip(juce::String::fromUTF8("\xc3\x80 propos : licence, code source, confidentialit\xc3\xa9"));
    setTitle(juce::String::fromUTF8("\xc3\x80 propos de ") + productName);
}

InfoButton::~InfoButton() = default;

InfoButton::Geometry InfoButton::geometryFor(int width, int height)
{
    const auto w = (float) juce::jmax(width - 3, 0);
    const auto h = (float) juce::jmax(height - 3, 0);
    const auto d = juce::jmin(w, h);
    const auto r = d / 2.0f;
    const auto x0 = w / 2.0f + 1.5f - r;
    // For a 24 by 20 button: w is 21 and h is 17, so d is 17, r is 8.5, x0 is 3.5 and y0 is 1.5.
    // The disc's centre (12, 10) is the button's centre.
    const auto y0 = h / 2.0f + 1.5f - r;

    Geometry geometry;
    geometry.disc = { x0, y0, d, d };
    geometry.dotDiameter = 0.13f * d;
    // The dot sits 0.28 of the diameter below the disc's top. The stem is centred 0.12 below the
    // disc's centre, so it runs from 0.44 to 0.80 of the diameter.
    geometry.dotCentre = { x0 + r, y0 + 0.24f * d + 0.04f * d };
    geometry.stem = juce::Rectangle<float>(0.11f * d, 0.36f * d).withCentre({ x0 + r, y0 + r + 0.12f * d });
    geometry.stemCorner = 0.05f * d;
    return geometry;
}

void InfoButton::paintButton(juce::Graphics& g, bool over, bool down)
{
    const auto geometry = geometryFor(getWidth(), getHeight());

    g.setColour(Palette::accent.withAlpha(down ? 0.3f : (over ? 0.18f : 0.06f)));
    g.fillEllipse(geometry.disc);

    g.setColour(Palette::accent.withAlpha(over ? 0.9f : 0.55f));
    g.drawEllipse(geometry.disc, 1.1f);

    const auto dot = geometry.dotDiameter;
    g.fillEllipse(juce::Rectangle<float>(dot, dot).withCentre(geometry.dotCentre));
    g.fillRoundedRectangle(geometry.stem, geometry.stemCorner);
}
