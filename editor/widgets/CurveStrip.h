#pragma once

#include "engine/CurveTableExchange.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

class EditorModel;

// The row of curve thumbnails under the curve view: the twelve factory curves (cells 0 to 11)
// and the custom curve (cell 12). The curve in use is highlighted, the hovered curve's name is
// the tooltip, and a click on a cell is reported through onSelect. The owner's timer calls
// refreshFromProcessor on every tick to keep the highlight and the custom thumbnail current.
// Message thread only.
class CurveStrip : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr int numCells = 13;
    static constexpr int customCell = 12;

    // The model is not owned and must outlive the strip.
    explicit CurveStrip(EditorModel* model);
    ~CurveStrip() override;

    // Called with the cell index (0..12) on a click on a cell, any mouse button.
    std::function<void(int)> onSelect;

    // Brings the highlight and the custom thumbnail up to date with the model. Returns true
    // when something changed and the strip repainted.
    bool refreshFromProcessor();

    // Cell i in local coordinates: 13 cells with 3-unit gaps, the custom cell 10 units wider.
    // Computed from the current size. Empty for an index outside 0..12.
    juce::Rectangle<float> cellBounds(int index) const;

    // The cell under a point, each cell taking half of the gap on either side; -1 for none.
    int cellAt(juce::Point<float> point) const;

    // Highlighted cell (-1 until the first refresh) and hovered cell (-1 for none).
    int getSelected() const noexcept { return selected; }
    int getHovered() const noexcept { return hovered; }

    void mouseMove(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;

private:
    void updateCustomTable();

    EditorModel* model = nullptr;
    int selected = -1;
    int hovered = -1;
    int32_t shownShapeVersion = 0;

    // The custom curve's rendered table as last read from the model, re-read only when the
    // curve's version moves on.
    VersionedTable customTable;

    // The thumbnail path, cleared and refilled for every cell.
    juce::Path thumbnail;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CurveStrip)
};
