/*
 * Lays out, hit-tests and paints a row of curve thumbnails: one cell per factory table from Uvo,
 * then the custom table read from EditorModel. cellBounds and cellAt both work the geometry out
 * from the current size through cellWidthFor, so nothing goes stale on a resize.
 * refreshFromProcessor compares the model's chosen curve and shape version with what was last
 * shown, and repaints only when either differs. paint re-reads the custom table itself when its
 * version has moved. The mouse handlers keep the hovered index and tooltip in step and pass clicks
 * on through onSelect.
 */
#include "editor/widgets/CurveStrip.h"

#include "editor/look/Palette.h"
#include "editor/look/UiCaches.h"
#include "engine/EditorModel.h"
#include "shapes/CurveTables.h"

#include <algorithm>

namespace
{
constexpr float cellGap = 3.0f;
constexpr float customExtraWidth = 10.0f;
constexpr float cornerSize = 5.0f;
constexpr float thumbnailInset = 4.0f;
constexpr int thumbnailSegments = 40;

static_assert(CurveStrip::numCells == Uvo::numFactoryCurves + 1, "one cell per factory curve, then the custom one");

// Width of an ordinary cell: the 12 gaps and the custom cell's extra width come off first.
float cellWidthFor(int width)
{
    // For a width of 400: 400 - 36 - 10 = 354, and 354 / 13 is about 27.23 per cell. Twelve such
    // cells, the 37.23-wide custom cell and twelve 3-unit gaps add back up to 400.
    return ((float) width - cellGap * (float) (CurveStrip::numCells - 1) - customExtraWidth)
           / (float) CurveStrip::numCells;
}

// Unclamped width of cell i (negative on a strip too narrow for its gaps).
float rawCellWidth(float cw, int index) { return index == CurveStrip::customCell ? cw + customExtraWidth : cw; }
} // namespace

CurveStrip::CurveStrip(EditorModel* m) : model(m)
{
    // jassert fires only in debug builds. In release builds a null model makes
    // refreshFromProcessor return false and updateCustomTable return at once.
    jassert(model != nullptr);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

CurveStrip::~CurveStrip() = default;

juce::Rectangle<float> CurveStrip::cellBounds(int index) const
{
    if (index < 0 || index >= numCells)
        return {};

    const auto cw = cellWidthFor(getWidth());
    return { (cw + cellGap) * (float) index, 0.0f, std::max(rawCellWidth(cw, index), 0.0f),
             (float) std::max(getHeight(), 0) };
}

int CurveStrip::cellAt(juce::Point<float> point) const
{
    const auto cw = cellWidthFor(getWidth());
    const auto height = (float) std::max(getHeight(), 0);

    if (!(point.y >= 0.0f && point.y < height))
        return -1;

    for (int i = 0; i < numCells; ++i)
    {
        // Each cell takes half of the gap on either side; left edge in, right edge out.
        const auto left = (cw + cellGap) * (float) i - cellGap * 0.5f;
        // With the half-gap padding, each cell's range ends exactly where the next one's begins,
        // so no point between two cells is dead. With cw 27.23, cell 1 covers 28.73 up to 58.96,
        // where cell 2 starts.
        const auto width = std::max(rawCellWidth(cw, i) + cellGap, 0.0f);
        if (point.x >= left && point.x < left + width)
            return i;
    }
    return -1;
}

void CurveStrip::updateCustomTable()
{
    if (model == nullptr)
        return;

    // readCustomTable is called only when the model's shape version differs from the one stored
    // with the cached table. While the custom curve is unchanged, repeated paints and refreshes
    // skip the read.
    if (model->readShapeVersion() != customTable.version)
        model->readCustomTable(customTable);
}

bool CurveStrip::refreshFromProcessor()
{
    if (model == nullptr)
        return false;

    const auto params = model->getParams();
    // The custom flag wins over the factory index. The factory index is clamped into
    // 0..numFactoryCurves-1, so a curve value of 15 highlights cell 11 and -2 highlights cell 0.
    const auto wanted = params.custom ? customCell : juce::jlimit(0, Uvo::numFactoryCurves - 1, (int) params.curve);
    const auto version = model->readShapeVersion();

    // wanted is never -1, so the first call after construction always gets past this test and
    // repaints.
    if (wanted == selected && version == shownShapeVersion)
        return false;

    selected = wanted;
    shownShapeVersion = version;
    updateCustomTable();
    repaint();
    return true;
}

void CurveStrip::mouseMove(const juce::MouseEvent& e)
{
    const auto cell = cellAt(e.position);
    // Moves within one cell return here. The tooltip is set and the strip repainted only when the
    // pointer crosses into another cell or off every cell.
    if (cell == hovered)
        return;

    hovered = cell;
    if (cell < 0)
        setTooltip({});
    else if (cell == customCell)
        setTooltip(juce::String::fromUTF8("Ma courbe (dessin\xc3\xa9"
                                          "e dans l'\xc3\xa9"
                                          "diteur)"));
    else
        setTooltip(juce::String::fromUTF8(Uvo::factoryCurveNames[cell]));
    repaint();
}

void CurveStrip::mouseExit(const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

void CurveStrip::mouseDown(const juce::MouseEvent& e)
{
    const auto cell = cellAt(e.position);
    if (cell >= 0 && onSelect)
        onSelect(cell);
}

void CurveStrip::paint(juce::Graphics& g)
{
    updateCustomTable();

    const auto height = (float) std::max(getHeight(), 0);
    auto& path = thumbnail;
    const juce::PathStrokeType thumbnailStroke(1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    for (int i = 0; i < numCells; ++i)
    {
        const auto cell = cellBounds(i);
        if (cell.isEmpty())
            continue;

        const bool isCustom = i == customCell;
        const bool isSelected = i == selected;
        const bool isHovered = i == hovered;
        const auto& table = isCustom ? customTable.table : Uvo::factoryTable(i);
        const auto base = isCustom ? Palette::warm : Palette::accent;

        g.setColour(isSelected ? base.withAlpha((juce::uint8) 0x29)
                               : Palette::white.withAlpha(isHovered ? 0.07f : 0.035f));
        g.fillRoundedRectangle(cell, cornerSize);

        const juce::Rectangle<float> outline(cell.getX() + 0.5f, 0.5f, std::max(cell.getWidth() - 1.0f, 0.0f),
                                             std::max(height - 1.0f, 0.0f));
        if (isSelected)
        {
            g.setColour(base.withAlpha((juce::uint8) 0xf2));
            g.drawRoundedRectangle(outline, cornerSize, 1.3f);
        }
        else
        {
            g.setColour(Palette::white.withAlpha(isHovered ? 0.22f : 0.09f));
            g.drawRoundedRectangle(outline, cornerSize, 1.0f);
        }

        // The raw table at 41 phases: no dip along the top of the inner box, a full dip at its bottom.
        const auto x0 = cell.getX() + thumbnailInset;
        const auto w = std::max(cell.getWidth() - 2.0f * thumbnailInset, 0.0f);
        const auto h = std::max(height - 2.0f * thumbnailInset, 0.0f);
        path.clear();
        for (int j = 0; j <= thumbnailSegments; ++j)
        {
            const auto t = (float) j / (float) thumbnailSegments;
            const auto d = Uvo::tableValueAt(table, (double) t);
            // With a height of 40 the inner box is 32 high, so a table value of 0.5 lands at y = 4
            // + 16 = 20.
            const juce::Point<float> point(x0 + w * t, thumbnailInset + d * h);
            if (j == 0)
                path.startNewSubPath(point);
            else
                path.lineTo(point);
        }

        g.setColour(isSelected ? base : Palette::ink.withAlpha(isHovered ? 0.8f : 0.5f));
        g.strokePath(path, thumbnailStroke);
    }

    // The custom cell's marker dot.
    const auto custom = cellBounds(customCell);
    g.setColour(Palette::warm);
    g.fillEllipse(custom.getRight() - 7.0f, 3.0f, 4.0f, 4.0f);
}
