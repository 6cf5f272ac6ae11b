#pragma once

#include "editor/curve/CurveDisplayModel.h"
#include "editor/curve/CurveEditModel.h"
#include "editor/curve/CurvePainter.h"
#include "shapes/ShapeData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class EditorModel;
struct VersionedTable;

// The large curve display: the duck curve exactly as the engine plays it, a droplet playhead
// riding on it at the engine's phase, a ring pulse at each trigger and a liquid fill following
// the current gain. In edit mode it shows the custom curve's points and curvature handles over a
// finer grid and edits them with the mouse.
//
// The component only connects its parts: the refresh timer's reads go to the display model
// (CurveDisplayModel), the mouse and its gestures go through the edit model (CurveEditModel) to
// the store, and the picture is the painter's (CurvePainter). It decides what to repaint.
//
// Message thread only. The custom curve, its table and version are read through the model's
// read interface and changed only through its store operations.
class CurveView : public juce::Component
{
public:
    explicit CurveView(EditorModel& model);
    ~CurveView() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // Called by the editor's timer on every tick: reads the parameters, the curve version, the
    // grid and the engine's display values, marks what must be redrawn and repaints when needed.
    // Returns true when anything shown moved (curve, grid, playhead, level or pulse).
    bool refreshFromProcessor();

    // Point editing on or off. Clears the hover state, sets the cursor and redraws; the same mode
    // again changes nothing.
    void setEditMode(bool on);
    bool isEditMode() const noexcept { return editMode; }

    // Text at the top right of the plot (band hint or edit title). An equal text changes nothing.
    void setOverlayText(const juce::String& text);
    const juce::String& getOverlayText() const noexcept { return overlayText; }

    // Plot geometry in view coordinates: (14, 22, max(W - 28, 0), max(max(H - 32, 0) - 6, 0)).
    CurvePlot plot() const noexcept { return CurvePlot::forView(getWidth(), getHeight()); }
    juce::Rectangle<float> plotArea() const noexcept { return plot().area(); }
    juce::Point<float> toScreen(float x, float y) const noexcept { return plot().toScreen(x, y); }
    juce::Point<float> fromScreen(juce::Point<float> position) const noexcept { return plot().fromScreen(position); }

    using Hit = CurveHit;
    // What lies under a position in edit mode (nothing outside it), on the store's curve.
    Hit hitTestCurve(juce::Point<float> position) const;

    // The position on the displayed curve at a phase of 0..1 (the display values must be current,
    // i.e. the view painted since its last change).
    juce::Point<float> playheadPoint(float phase) const noexcept { return display.playheadPoint(phase, plot()); }
    static float playheadPhase(float displayPhase) noexcept { return CurveDisplayModel::playheadPhase(displayPhase); }

    static constexpr int numDisplayPoints = CurveDisplayModel::numValues;
    static constexpr float plotLeft = CurvePlot::left;
    static constexpr float plotTop = CurvePlot::top;

    // Read-only state, for the main panel and for tests.
    const std::array<float, numDisplayPoints>& getDisplayValues() const noexcept { return display.values(); }
    float getPulse() const noexcept { return display.pulse(); }
    float getSmoothedLevel() const noexcept { return display.level(); }
    float getLastPhase() const noexcept { return display.phase(); }
    Hit getHover() const noexcept { return hover; }
    Hit getDrag() const noexcept { return dragging ? drag.target : Hit {}; }
    bool isDragging() const noexcept { return dragging; }
    bool arePathsDirty() const noexcept { return pathsDirty; }
    bool isGridLayerDirty() const noexcept { return painter.isGridLayerDirty(); }
    bool isOverlayLayerDirty() const noexcept { return painter.isOverlayLayerDirty(); }
    // What lies under the view, as an opaque image at the layers' pixel size (see CurvePainter).
    // The view is opaque while it paints every pixel over one (see paint).
    using Backdrop = CurvePainter::Backdrop;
    std::function<Backdrop()> backdropProvider;

    const juce::Image& getGridLayer() const noexcept { return painter.getGridLayer(); }
    const juce::Image& getOverlayLayer() const noexcept { return painter.getOverlayLayer(); }
    float getGridLayerScale() const noexcept { return painter.getGridLayerScale(); }
    float getOverlayLayerScale() const noexcept { return painter.getOverlayLayerScale(); }

    // Curvature handle of segment j of a curve, in view coordinates; false when the segment is
    // narrower than 14 px on screen or almost flat, and so has no handle.
    bool handlePosition(const Uvo::ShapeData& shape, int segment, juce::Point<float>& position) const noexcept
    {
        return plot().handlePosition(shape, segment, position);
    }

private:
    // Computes the display values and hands them, with the custom curve in edit mode, to the painter.
    void rebuildPaths();
    CurveScene scene() const;
    void commitShape(const Uvo::ShapeData& shape);
    // Hands a step of this view's open gesture to the store. False when the gesture was closed
    // meanwhile by another change of the curve (undo, a menu, a restore...): the drag then
    // stops, and the curve stays as that change left it.
    bool commitStep(const Uvo::ShapeData& shape);
    void grab(Hit target, juce::Point<float> position);
    CurveEditModel editModel() const noexcept;
    void stopDrag();
    // Stops the drag when the store no longer has this view's gesture open.
    void dropClosedGesture();
    // The hover state, cursor and highlight for what lies under a position (edit mode).
    void updateHover(juce::Point<float> position);
    void openGesture();

    // Areas of the live elements, in view coordinates, for repainting only what moved.
    juce::Rectangle<int> playheadArea() const noexcept;
    juce::Rectangle<int> liquidRows(float top, float bottom) const noexcept;
    float liquidSurface() const noexcept;
    void repaintMovedParts(bool pulseShown);

    EditorModel& model;
    CurveDisplayModel display;
    CurvePainter painter;
    bool editMode = false;
    juce::String overlayText;
    bool pathsDirty = true;
    Hit hover;
    CurveDrag drag;
    bool dragging = false;
    // This view opened a gesture in the store (beginShapeEdit) that it has not closed yet, and
    // the id the store gave it.
    bool gestureOpen = false;
    int gestureId = 0;

    // What the screen shows of the live elements: the playhead's area at the last paint, the
    // liquid surface the whole liquid was last repainted for and the one its waves were last
    // repainted around (a negative value: not known, repaint the whole liquid).
    juce::Rectangle<int> drawnPlayheadArea;
    float bodySurface = -1.0f;
    float bandSurface = -1.0f;

    // Message-side copies read through the store's interface when the paths are rebuilt.
    std::unique_ptr<VersionedTable> customTableCopy;
    Uvo::ShapeData shownShape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CurveView)
};
