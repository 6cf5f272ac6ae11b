#pragma once

#include "editor/look/UiCaches.h"
#include "shapes/CurveTables.h"
#include "shapes/ShapeData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class EditorModel;
struct VersionedTable;
struct LiquidBody;

// The large curve display: the duck curve exactly as the engine plays it (same source table,
// smoothing, tension bend and amount), a droplet playhead riding on it at the engine's phase, a
// ring pulse at each trigger and a liquid fill following the current gain. In edit mode it shows
// the custom curve's points and curvature handles over a finer grid and edits them with the mouse.
//
// Background/grid and curve/points/texts are two cached images rendered at the physical pixel
// scale; only the liquid, the pulse and the playhead are drawn on every paint.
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
    juce::Rectangle<float> plotArea() const noexcept;
    // Curve position (time 0..1, level 0..1 with 1 at the top) to view coordinates.
    juce::Point<float> toScreen(float x, float y) const noexcept;
    // The inverse of toScreen, clamped to 0..1 on both axes (a plot of no width or height
    // gives 0 or 1, never NaN).
    juce::Point<float> fromScreen(juce::Point<float> position) const noexcept;

    // Grid snapping of a time and a level; noSnap (Ctrl or Alt held) or a grid of 0 leaves them.
    float snapX(float x, bool noSnap) const noexcept;
    float snapY(float y, bool noSnap) const noexcept;

    // What lies under a position in edit mode: kind 0 nothing (index -1), 1 a point (its index),
    // 2 a curvature handle (index of the segment's first point). Points win over handles.
    struct Hit
    {
        int kind = 0;
        int index = -1;
        bool operator==(const Hit& other) const noexcept { return kind == other.kind && index == other.index; }
        bool operator!=(const Hit& other) const noexcept { return !operator==(other); }
    };
    Hit hitTestCurve(juce::Point<float> position) const;

    // The position on the displayed curve at a phase of 0..1 (the display values must be current,
    // i.e. the view painted since its last change).
    juce::Point<float> playheadPoint(float phase) const noexcept;
    // Where the playhead is drawn: at the last phase read, at the end of the curve when none
    // is running (negative phase), never past the end.
    static float playheadPhase(float displayPhase) noexcept;

    static constexpr int numDisplayPoints = 257;
    static constexpr float plotLeft = 14.0f;
    static constexpr float plotTop = 22.0f;

    // Read-only state, for the main panel and for tests.
    const std::array<float, numDisplayPoints>& getDisplayValues() const noexcept { return displayValues; }
    float getPulse() const noexcept { return pulse; }
    float getSmoothedLevel() const noexcept { return smoothedLevel; }
    float getLastPhase() const noexcept { return lastPhase; }
    Hit getHover() const noexcept { return { hoverKind, hoverIndex }; }
    Hit getDrag() const noexcept { return { dragKind, dragIndex }; }
    bool isDragging() const noexcept { return dragging; }
    bool arePathsDirty() const noexcept { return pathsDirty; }
    bool isGridLayerDirty() const noexcept { return gridLayerDirty; }
    bool isOverlayLayerDirty() const noexcept { return overlayLayerDirty; }
    // What lies under the view, as an opaque image at the layers' pixel size: where one is
    // given, the view blends its layers onto it itself and hands the renderer opaque pixels
    // to copy instead of translucent ones to blend. The origin is the view's top-left pixel in
    // that image.
    struct Backdrop
    {
        const juce::Image* image = nullptr;
        float scale = 0.0f;
        juce::Point<float> origin;
        // Changes whenever the image's pixels change; 0 (no version) counts as changed on
        // every paint.
        juce::uint32 version = 0;
    };
    std::function<Backdrop()> backdropProvider;

    const juce::Image& getGridLayer() const noexcept { return gridLayer; }
    const juce::Image& getOverlayLayer() const noexcept { return overlayLayer; }
    float getGridLayerScale() const noexcept { return gridLayerScale; }
    float getOverlayLayerScale() const noexcept { return overlayLayerScale; }

    // Curvature handle of segment j of a curve, in view coordinates; false when the segment is
    // narrower than 14 px on screen or almost flat, and so has no handle.
    bool handlePosition(const Uvo::ShapeData& shape, int segment, juce::Point<float>& position) const noexcept;

private:
    void computeDisplayValues();
    void rebuildPaths();
    void paintGridLayer(float scale);
    void paintOverlayLayer(float scale);
    void paintLiquid(juce::Graphics& g);
    bool paintLayersAndLiquid(juce::Graphics& g);
    void compositeRows(juce::Rectangle<int> pixels, int wavesTop, int wavesBottom, juce::Rectangle<int> liquidPixels,
                       const LiquidBody& liquid, float scale);
    bool backdropFits(const Backdrop& backdrop, juce::Point<int>& origin) const;
    static void flattenOntoBackdrop(juce::Rectangle<int> pixels, const juce::Image& source, const juce::Image& backdrop,
                                    juce::Point<int> origin, juce::Image& destination, bool rounded);
    void updateBase(const Backdrop& backdrop, juce::Point<int> origin);
    void flatRows(juce::Rectangle<int> pixels, int wavesTop, int wavesBottom, juce::Rectangle<int> liquidPixels,
                  const LiquidBody& liquid, float scale);
    float liquidLevel() const noexcept;
    juce::Rectangle<float> liquidArea() const noexcept;
    juce::Colour liquidSurfaceColour() const noexcept;
    juce::Colour liquidBottomColour() const noexcept;
    void paintPulse(juce::Graphics& g);
    void paintPlayhead(juce::Graphics& g);
    void paintHandles(juce::Graphics& g);
    void paintPoints(juce::Graphics& g);
    void commitShape(const Uvo::ShapeData& shape);
    // Hands a step of this view's open gesture to the store. False when the gesture was closed
    // meanwhile by another change of the curve (undo, a menu, a restore...): the drag then
    // stops, and the curve stays as that change left it.
    bool commitStep(const Uvo::ShapeData& shape);
    void grab(int kind, int index, juce::Point<float> position);
    void stopDrag();
    // Stops the drag when the store no longer has this view's gesture open.
    void dropClosedGesture();
    // The hover state, cursor and highlight for what lies under a position (edit mode).
    void updateHover(juce::Point<float> position);
    void openGesture();
    juce::Rectangle<int> layerPixelBounds(float scale) const noexcept;
    bool layerIsStale(const juce::Image& image, float layerScale, bool dirty, float scale) const noexcept;
    void prepareLayerImage(juce::Image& image, float scale) const;

    // Areas of the live elements, in view coordinates, for repainting only what moved.
    juce::Rectangle<int> playheadArea() const noexcept;
    juce::Rectangle<int> liquidRows(float top, float bottom) const noexcept;
    float liquidSurface() const noexcept;
    void repaintMovedParts(bool pulseShown);

    EditorModel& model;
    int32_t cachedCurve = -1;
    int32_t cachedRate = -1;
    int32_t cachedGrid = -1;
    bool cachedCustom = false;
    bool editMode = false;
    float cachedAmount = -1.0f;
    float cachedTension = 0.0f;
    float cachedSmooth = 0.0f;
    int32_t cachedShapeVersion = 0;
    juce::String overlayText;
    std::unique_ptr<Uvo::CurveTable> smoothedTable; // allocated once, at construction
    std::unique_ptr<Uvo::CurveTable> scratchTable;
    std::array<float, numDisplayPoints> displayValues {};
    juce::Path curveLine;
    juce::Path curveFill;
    juce::Path shapeLine;
    juce::Path shapeFill;
    bool pathsDirty = true;
    float lastPhase = -1.0f;
    float lastLevel = 1.0f;
    float smoothedLevel = 1.0f;
    float pulse = 0.0f;
    int32_t lastTriggerCount = 0;
    int hoverKind = 0;
    int hoverIndex = -1;
    int dragKind = 0;
    int dragIndex = -1;
    Uvo::ShapeData dragStartShape;
    juce::Point<float> dragStartPosition;
    float dragStartCurvature = 0.0f;
    bool dragging = false;
    // This view opened a gesture in the store (beginShapeEdit) that it has not closed yet, and
    // the id the store gave it.
    bool gestureOpen = false;
    int gestureId = 0;
    juce::String topLabel { "100 %" };
    juce::String bottomLabel { "0 %" };
    juce::String helpText;
    juce::Image gridLayer;
    juce::Image overlayLayer;
    float gridLayerScale = 0.0f;
    float overlayLayerScale = 0.0f;
    bool gridLayerDirty = true;
    bool overlayLayerDirty = true;

    // What the screen shows of the live elements: the playhead's area at the last paint, the
    // liquid surface the whole liquid was last repainted for and the one its waves were last
    // repainted around (a negative value: not known, repaint the whole liquid).
    juce::Rectangle<int> drawnPlayheadArea;
    // The two layers with the liquid between them, blended here where the screen needs them,
    // at the layers' pixel size.
    juce::Image composite;
    // The composite over the backdrop, where one fits.
    juce::Image flattened;
    // The grid layer over the backdrop: all that stays still between two rebuilds of either.
    juce::Image base;
    juce::uint32 baseVersion = 0;
    juce::Point<int> baseOrigin;
    bool baseValid = false;
    float bodySurface = -1.0f;
    float bandSurface = -1.0f;

    // Message-side copies read through the store's interface when the paths are rebuilt.
    std::unique_ptr<VersionedTable> customTableCopy;
    Uvo::ShapeData shownShape;

    // The painters' own paths and fills, reused from paint to paint.
    juce::Path handlePath, dropPath;
    ReusableGradient gridFill, curveAreaFill, dropFill;
    DrawingScratch liquidScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CurveView)
};
