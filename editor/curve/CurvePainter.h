#pragma once

#include "editor/curve/CurveEditModel.h"
#include "editor/curve/CurvePlot.h"
#include "editor/look/PixelBlend.h"
#include "editor/look/UiCaches.h"
#include "shapes/ShapeData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

struct LiquidBody;

// What the curve view shows at one paint, as the painter needs it.
struct CurveScene
{
    int width = 0, height = 0; // the view's size
    CurvePlot plot;
    bool editMode = false;
    int gridDivisions = 0;
    CurveHit hover, drag; // drawn larger
    juce::String overlayText;
    float liquidLevel = 0.0f; // 0..1
    float pulse = 0.0f;       // 0: no ring
    juce::Point<float> playhead;
};

// Draws the curve view: two cached layers rendered at the physical pixel scale (background and
// grid; curve, points, handles and texts), and on every paint the liquid between them, the
// pulse ring and the playhead. Where the view lies over an opaque backdrop, the layers and the
// liquid are blended here onto it, so that the window is handed opaque pixels to copy.
//
// Message thread only.
class CurvePainter
{
public:
    CurvePainter();
    ~CurvePainter();

    // What lies under the view, as an opaque image at the layers' pixel size: where one is
    // given, the painter blends its layers onto it itself and hands the renderer opaque pixels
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

    // The displayed curve through its 257 values, and in edit mode (shape not null) the custom
    // curve's polyline with the segments' curvature. Marks the overlay layer for rendering.
    void setCurve(const std::array<float, 257>& values, const Uvo::ShapeData* shape, const CurvePlot& plot);

    void invalidateGrid() noexcept { gridLayerDirty = true; }
    void invalidateOverlay() noexcept { overlayLayerDirty = true; }
    bool isGridLayerDirty() const noexcept { return gridLayerDirty; }
    bool isOverlayLayerDirty() const noexcept { return overlayLayerDirty; }

    // True when the paint (or the last one with anything to paint) covered every pixel of the
    // view with opaque ones: over a backdrop that maps one for one onto the view's pixels, with
    // the view's edges on whole pixels. The view may then be opaque.
    bool paint(juce::Graphics& g, const CurveScene& scene, const Backdrop& backdrop);

    // The area the playhead covers, glow and droplet tip included, in view coordinates.
    static juce::Rectangle<int> playheadArea(juce::Point<float> head, bool editMode) noexcept;

    // Height of the liquid's waves above and below its surface.
    static constexpr float liquidWaveHeight = 2.0f;

    const juce::Image& getGridLayer() const noexcept { return gridLayer; }
    const juce::Image& getOverlayLayer() const noexcept { return overlayLayer; }
    float getGridLayerScale() const noexcept { return gridLayerScale; }
    float getOverlayLayerScale() const noexcept { return overlayLayerScale; }

private:
    juce::Rectangle<int> layerPixelBounds(const CurveScene& scene, float scale) const noexcept;
    bool layerIsStale(const CurveScene& scene, const juce::Image& image, float layerScale, bool dirty,
                      float scale) const noexcept;
    void prepareLayerImage(const CurveScene& scene, juce::Image& image, float scale) const;
    void paintGridLayer(const CurveScene& scene, float scale);
    void paintOverlayLayer(const CurveScene& scene, float scale);
    void paintHandles(juce::Graphics& g, const CurveScene& scene);
    void paintPoints(juce::Graphics& g, const CurveScene& scene);
    void paintLiquid(juce::Graphics& g, const CurveScene& scene) const;
    static juce::Rectangle<float> liquidArea(const CurveScene& scene) noexcept;
    static juce::Colour liquidSurfaceColour(const CurveScene& scene) noexcept;
    static juce::Colour liquidBottomColour() noexcept;
    static void paintPulse(juce::Graphics& g, const CurveScene& scene);
    void paintPlayhead(juce::Graphics& g, const CurveScene& scene) const;

    // False when the layers cannot be blended here; flat: blended onto the backdrop.
    bool paintLayersAndLiquid(juce::Graphics& g, const CurveScene& scene, const Backdrop& backdrop, bool& flat);
    // The liquid below its waves, as blendRows lays it: one colour a pixel row (its second layer
    // over its first), worked out once a paint for the rows top to bottom.
    struct LiquidRows
    {
        const juce::PixelARGB* colours = nullptr;
        int top = 0, bottom = 0;
    };
    static juce::PixelARGB liquidRowColour(const LiquidBody& liquid, int y, float scale) noexcept;
    // The two layers with the liquid between them, blended row by row where the screen needs them.
    void blendRows(juce::Image under, juce::Image& destination, juce::Rectangle<int> pixels, int wavesTop,
                   int wavesBottom, juce::Rectangle<int> liquidPixels, const LiquidBody& liquid,
                   const LiquidRows& liquidRows, float scale);
    bool backdropFits(const Backdrop& backdrop, juce::Point<int>& origin) const;
    static void drawBackdrop(juce::Graphics& g, const Backdrop& backdrop);
    void updateBase(const Backdrop& backdrop, juce::Point<int> origin);
    static void flattenOntoBackdrop(juce::Rectangle<int> pixels, const juce::Image& source, const juce::Image& backdrop,
                                    juce::Point<int> origin, juce::Image& destination, PixelBlend::Rounding rounding);

    juce::Path curveLine;
    juce::Path curveFill;
    juce::Path shapeLine;
    juce::Path shapeFill;
    Uvo::ShapeData shownShape; // the custom curve drawn in edit mode

    juce::String topLabel { "100 %" };
    juce::String bottomLabel { "0 %" };
    juce::String helpText;

    juce::Image gridLayer;
    juce::Image overlayLayer;
    float gridLayerScale = 0.0f;
    float overlayLayerScale = 0.0f;
    bool gridLayerDirty = true;
    bool overlayLayerDirty = true;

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
    bool coversWholePixels = false;
    std::vector<juce::PixelARGB> liquidRowColours; // reused from paint to paint

    // The painter's own paths and fills, reused from paint to paint.
    mutable juce::Path handlePath, dropPath;
    mutable ReusableGradient gridFill, curveAreaFill, dropFill;
    mutable DrawingScratch liquidScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CurvePainter)
};
