/*
 * Draws the curve view from a CurveScene in device-pixel layers: a grid layer (background, border,
 * grid lines) and an overlay layer (curve paths, handles, points and labels) are cached as images
 * and repainted only when dirty, or when the device scale or pixel size changes. setCurve builds
 * the paths and marks the overlay dirty; paint then combines backdrop, grid, liquid and overlay,
 * by hand, row by row, over the clipped tiles where it can, and draws the pulse and playhead over
 * the result. When the backdrop's pixels match the layers' one for one, a base of backdrop plus
 * grid is cached per backdrop version, and only the rows the liquid's waves move in go through the
 * ARGB composite.
 */
#include "editor/curve/CurvePainter.h"

#include "editor/look/Drawing.h"
#include "editor/look/Palette.h"
#include "editor/look/PixelBlend.h"
#include "editor/look/UiCaches.h"

#include <cmath>
#include <cstring>

namespace
{
// Scale changes up to this much keep a cached layer, as long as its pixel size stays the same.
constexpr float scaleTolerance = 0.01f;

inline juce::Colour withAlphaByte(juce::Colour c, int alpha) { return c.withAlpha((juce::uint8) alpha); }

juce::Font boldFont(float height, float kerning) { return cachedFont(height, juce::Font::bold, kerning); }

// Each point loop in the painter runs to this clamped count, never to the raw numPoints.
int clampedPointCount(const Uvo::ShapeData& shape) noexcept { return CurveEditModel::pointCount(shape); }

// playheadArea uses this radius too, so the repaint bounds follow the droplet's drawn size.
float playheadRadius(bool editMode) noexcept { return editMode ? 5.5f : 7.0f; }
} // namespace

CurvePainter::CurvePainter()
{
    // The help line drawn under the plot in edit mode, read from UTF-8 bytes.
    helpText = juce::String::fromUTF8("clic : ajouter un point  \xc2\xb7  glisser : d\xc3\xa9placer  \xc2\xb7  "
                                      "poign\xc3\xa9"
                                      "e du milieu : courbure  \xc2\xb7  double-clic : supprimer  \xc2\xb7  "
                                      "Alt : sans aimant");
}

CurvePainter::~CurvePainter() = default;

// Both paths are rebuilt from scratch each call; a null shape leaves shapeLine empty, while
// shapeFill and shownShape keep what the last non-null shape gave them.
void CurvePainter::setCurve(const std::array<float, 257>& displayValues, const Uvo::ShapeData* shape,
                            const CurvePlot& area)
{
    const float w = area.width;
    const float bottom = area.bottom();

    curveLine.clear();
    // Value i sits at x = left + i·w/256, so values 0 to 256 span the full width: with w 512,
    // value 128 lands at left + 256.
    curveLine.startNewSubPath(CurvePlot::left, displayValues[0]);
    for (int i = 1; i < 257; ++i)
        curveLine.lineTo(CurvePlot::left + (float) i * w / 256.0f, displayValues[(size_t) i]);

    // The fill is the same line closed down to the plot bottom at both ends, so the area shares
    // the line's edge exactly.
    curveFill = curveLine;
    curveFill.lineTo(CurvePlot::left + w, bottom);
    curveFill.lineTo(CurvePlot::left, bottom);
    curveFill.closeSubPath();

    shapeLine.clear();
    if (shape != nullptr)
    {
        // Kept so that the handles and points drawn later come from the same record as the paths.
        shownShape = *shape;
        const int n = clampedPointCount(shownShape);
        const auto& pts = shownShape.points;

        if (n > 0)
        {
            const auto start = area.toScreen(pts[0].x, pts[0].y);
            shapeLine.startNewSubPath(start);
        }

        for (int j = 0; j < n; ++j)
        {
            if (j >= 1)
                shapeLine.lineTo(area.toScreen(pts[(size_t) j].x, pts[(size_t) j].y));

            if (j + 1 < n)
            {
                const auto& a = pts[(size_t) j];
                const auto& b = pts[(size_t) j + 1];
                // One vertex per 3 px of segment width, at most 64, none under 3 px: a segment
                // 0.25 wide in a 300 px plot gives 25 steps, so 24 vertices between its ends.
                const float steps = (b.x - a.x) * w / 3.0f;
                int s = steps >= 1.0f ? (int) juce::jmin(steps, 64.0f) : 0; // one step per 3 px
                for (int k = 1; k < s; ++k)
                {
                    const float u = (float) k / (float) s;
                    // Only the level is warped; time stays linear in u, so the vertices meet the
                    // point drawn at j + 1.
                    const float e = Uvo::curvatureWarp(u, a.curvature);
                    shapeLine.lineTo(area.toScreen(a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * e));
                }
            }
        }

        shapeFill = shapeLine;
        shapeFill.lineTo(CurvePlot::left + w, bottom);
        shapeFill.lineTo(CurvePlot::left, bottom);
        shapeFill.closeSubPath();
    }

    // Only the overlay layer holds the curve paths, so the grid layer is left as it is.
    overlayLayerDirty = true;
}

//==============================================================================
juce::Rectangle<int> CurvePainter::layerPixelBounds(const CurveScene& scene, float scale) const noexcept
{
    // At least one pixel each way, so even a zero-sized scene gets a valid image.
    return { juce::jmax(1, juce::roundToInt((float) scene.width * scale)),
             juce::jmax(1, juce::roundToInt((float) scene.height * scale)) };
}

bool CurvePainter::layerIsStale(const CurveScene& scene, const juce::Image& image, float layerScale, bool dirty,
                                float scale) const noexcept
{
    // A small change of scale keeps the layer, but never one of another pixel size: drawn
    // resampled it would blur and shift against the panel around it.
    return dirty || image.isNull() || std::abs(scale - layerScale) > scaleTolerance
           || image.getBounds() != layerPixelBounds(scene, scale);
}

void CurvePainter::prepareLayerImage(const CurveScene& scene, juce::Image& image, float scale) const
{
    const auto bounds = layerPixelBounds(scene, scale);
    const int width = bounds.getWidth(), height = bounds.getHeight();

    // A layer of the right size is cleared and reused; otherwise a new, cleared ARGB image
    // replaces it.
    if (image.isValid() && image.getWidth() == width && image.getHeight() == height)
        image.clear(image.getBounds());
    else
        image = juce::Image(juce::Image::ARGB, width, height, true);
}

void CurvePainter::paintGridLayer(const CurveScene& scene, float scale)
{
    prepareLayerImage(scene, gridLayer, scale);
    juce::Graphics g(gridLayer);
    // Drawing in view units under this transform puts the layer at device resolution.
    g.addTransform(juce::AffineTransform::scale(scale));

    const auto W = (float) scene.width, H = (float) scene.height;
    const auto plot = scene.plot.area();
    const float w = plot.getWidth(), h = plot.getHeight();

    gridFill.apply(g, juce::Colour(0x60061a22u), { 0.0f, 0.0f }, juce::Colour(0xe0010608u), { 0.0f, H }, false);
    g.fillRoundedRectangle(0.0f, 0.0f, W, H, 10.0f);

    g.setColour(scene.editMode ? withAlphaByte(Palette::accent, 89) : withAlphaByte(Palette::white, 13));
    g.drawRoundedRectangle(0.5f, 0.5f, juce::jmax(W - 1.0f, 0.0f), juce::jmax(H - 1.0f, 0.0f), 10.0f, 1.0f);

    const int grid = scene.gridDivisions;
    // In edit mode with a grid the columns follow its divisions and eight rows are drawn;
    // otherwise four columns and two rows.
    const bool fineGrid = scene.editMode && grid > 0;
    const int columns = fineGrid ? grid : 4;
    const int rows = fineGrid ? 8 : 2;

    if (h > 0.0f && columns > 1)
    {
        for (int j = 1; j < columns; ++j)
        {
            const int x = juce::roundToInt(CurvePlot::left + (float) j * w / (float) columns);
            // Columns where j·4 is a multiple of the count are brighter: with 8 columns, j 2, 4
            // and 6 give 8, 16 and 24, so the quarter lines stand out.
            g.setColour(withAlphaByte(Palette::white, (j * 4) % columns == 0 ? 15 : 8));
            g.drawVerticalLine(x, CurvePlot::top, CurvePlot::top + h);
        }
    }

    if (w > 0.0f)
    {
        for (int i = 0; i <= rows; ++i)
        {
            const int y = juce::roundToInt(CurvePlot::top + (float) i * h / (float) rows);
            // The top, the bottom and, for an even row count, the middle row are major; both
            // counts used here are even.
            const bool major = i == 0 || i == rows || 2 * i == rows;
            g.setColour(withAlphaByte(Palette::white, major ? 15 : 6));
            g.drawHorizontalLine(y, CurvePlot::left, CurvePlot::left + w);
        }
    }

    gridLayerScale = scale;
    gridLayerDirty = false;
    // A new grid layer makes the cached backdrop-plus-grid base stale, so updateBase rebuilds it
    // on the next fast composite.
    baseValid = false;
}

void CurvePainter::paintHandles(juce::Graphics& g, const CurveScene& scene)
{
    const int n = clampedPointCount(shownShape);
    auto& diamond = handlePath;

    for (int j = 0; j + 1 < n; ++j)
    {
        juce::Point<float> c;
        // A segment for which the plot gives no handle position is skipped, as hitTest skips it.
        if (!scene.plot.handlePosition(shownShape, j, c))
            continue;

        // A hovered or dragged handle is drawn larger and in the warm colour.
        const bool active =
            scene.hover == CurveHit { CurveHit::handle, j } || scene.drag == CurveHit { CurveHit::handle, j };
        const float d = active ? 5.5f : 4.0f;

        // The member path is cleared and refilled for each handle, so its storage is reused.
        diamond.clear();
        diamond.startNewSubPath(c.x, c.y - d);
        diamond.lineTo(c.x + d, c.y);
        diamond.lineTo(c.x, c.y + d);
        diamond.lineTo(c.x - d, c.y);
        diamond.closeSubPath();

        g.setColour(withAlphaByte(Palette::background, 230));
        g.fillPath(diamond);
        g.setColour(active ? Palette::warm : withAlphaByte(Palette::accent, 178));
        g.strokePath(diamond, juce::PathStrokeType(1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void CurvePainter::paintPoints(juce::Graphics& g, const CurveScene& scene)
{
    const int n = clampedPointCount(shownShape);

    for (int i = 0; i < n; ++i)
    {
        const auto p = scene.plot.toScreen(shownShape.points[(size_t) i].x, shownShape.points[(size_t) i].y);
        const bool active =
            scene.hover == CurveHit { CurveHit::point, i } || scene.drag == CurveHit { CurveHit::point, i };
        const float r = active ? 6.5f : 5.0f;

        g.setColour(withAlphaByte(Palette::accent, active ? 89 : 46));
        // A faint halo three radii wide lies under each point.
        g.fillEllipse(juce::Rectangle<float>(3.0f * r, 3.0f * r).withCentre(p));

        // End points, which deletePoint refuses and dragTo keeps in time, are drawn as smaller
        // squares; interior points as circles.
        const bool endPoint = i == 0 || i == n - 1;
        const auto body = endPoint ? juce::Rectangle<float>(1.7f * r, 1.7f * r).withCentre(p)
                                   : juce::Rectangle<float>(2.0f * r, 2.0f * r).withCentre(p);

        g.setColour(active ? Palette::white : Palette::ink);
        if (endPoint)
            g.fillRect(body);
        else
            g.fillEllipse(body);

        g.setColour(Palette::deep);
        if (endPoint)
            g.drawRect(body, 1.2f);
        else
            g.drawEllipse(body, 1.2f);
    }
}

void CurvePainter::paintOverlayLayer(const CurveScene& scene, float scale)
{
    prepareLayerImage(scene, overlayLayer, scale);
    juce::Graphics g(overlayLayer);
    g.addTransform(juce::AffineTransform::scale(scale));

    const auto plot = scene.plot.area();
    const float w = plot.getWidth(), h = plot.getHeight();
    // The plot bottom, where both fills close.
    const float bottom = CurvePlot::top + h;
    // The area under a curve, its soft glow and its line: the displayed curve, or in edit mode
    // the custom curve, a little fainter.
    const auto paintCurve = [&](const juce::Path& fill, const juce::Path& line, int topAlpha, int bottomAlpha,
                                int glowAlpha)
    {
        curveAreaFill.apply(g, withAlphaByte(Palette::accent, topAlpha), { 0.0f, CurvePlot::top },
                            withAlphaByte(Palette::deep, bottomAlpha), { 0.0f, bottom }, false);
        g.fillPath(fill);
        g.setColour(withAlphaByte(Palette::accent, glowAlpha));
        g.strokePath(line, juce::PathStrokeType(6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour(Palette::accent);
        g.strokePath(line, juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };

    if (!scene.editMode)
    {
        paintCurve(curveFill, curveLine, 76, 15, 46);
    }
    else
    {
        // In edit mode the custom curve gets the filled, glowing style, and the displayed curve
        // stays visible as a thin white line over it.
        paintCurve(shapeFill, shapeLine, 56, 10, 41);
        g.setColour(withAlphaByte(Palette::white, 115));
        g.strokePath(curveLine, juce::PathStrokeType(1.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        // Handles go before points, so a point overlapping a handle is drawn on top, as hitTest
        // prefers points.
        paintHandles(g, scene);
        paintPoints(g, scene);

        g.setColour(withAlphaByte(Palette::dim, 217));
        g.setFont(boldFont(7.6f, 0.04f));
        g.drawText(helpText, juce::Rectangle<float>(CurvePlot::left, bottom + 1.0f, w, 13.0f),
                   juce::Justification::centred, true);
    }

    g.setColour(withAlphaByte(Palette::dim, 204));
    g.setFont(boldFont(8.0f, 0.15f));
    g.drawText(topLabel, juce::Rectangle<float>(18.0f, 9.0f, 40.0f, 11.0f), juce::Justification::centredLeft, false);
    // In edit mode only the top label is drawn.
    if (!scene.editMode)
        g.drawText(bottomLabel, juce::Rectangle<float>(18.0f, bottom - 12.0f, 40.0f, 11.0f),
                   juce::Justification::centredLeft, false);

    if (scene.overlayText.isNotEmpty())
    {
        g.setColour(scene.editMode ? Palette::accent : withAlphaByte(Palette::dim, 230));
        g.setFont(boldFont(7.8f, 0.15f));
        // Right-aligned over the plot width less 4 px, and clipped if too long.
        g.drawText(scene.overlayText, juce::Rectangle<float>(CurvePlot::left, 8.0f, juce::jmax(w - 4.0f, 0.0f), 12.0f),
                   juce::Justification::centredRight, true);
    }

    // paintLayersAndLiquid takes the fast path only when this scale equals the grid layer's.
    overlayLayerScale = scale;
    overlayLayerDirty = false;
}

//==============================================================================
void CurvePainter::paintLiquid(juce::Graphics& g, const CurveScene& scene) const
{
    const int W = scene.width, H = scene.height;
    // Below 23 units there is no room under the labels for any liquid (and the level below
    // would divide by zero or by a negative height).
    if (H <= 22)
        return;

    // The save state removes the clip after the liquid; the clip keeps the liquid 4 px inside each
    // edge of the view.
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(juce::Rectangle<int>(4, 4, juce::jmax(W - 8, 0), juce::jmax(H - 8, 0)));
    fillLiquid(g, liquidArea(scene), scene.liquidLevel, animationClock(), 3.0f, liquidSurfaceColour(scene),
               liquidBottomColour(), liquidWaveHeight, liquidScratch);
}

juce::Rectangle<float> CurvePainter::liquidArea(const CurveScene& scene) noexcept
{
    // The liquid spans the full width from the plot top down to the view's bottom.
    return { 0.0f, CurvePlot::top, (float) scene.width, (float) scene.height - CurvePlot::top };
}

juce::Colour CurvePainter::liquidSurfaceColour(const CurveScene& scene) noexcept
{
    return withAlphaByte(Palette::deep, scene.editMode ? 46 : 76);
}

juce::Colour CurvePainter::liquidBottomColour() noexcept { return withAlphaByte(Palette::deep, 13); }

bool CurvePainter::backdropFits(const Backdrop& backdrop, juce::Point<int>& origin) const
{
    // Only where the backdrop's pixels are the view's pixels one for one.
    if (backdrop.image == nullptr || !backdrop.image->isValid() || backdrop.image->getFormat() != juce::Image::RGB
        || backdrop.scale != gridLayerScale)
        return false;
    // The origin is in view units; scaled, it must land on a whole device pixel within 1e-3.
    // Origin 10.5 at scale 2 gives 21, accepted; at scale 1, 10.5, refused.
    const auto o = backdrop.origin * gridLayerScale;
    origin = { juce::roundToInt(o.x), juce::roundToInt(o.y) };
    if (std::abs(o.x - (float) origin.x) > 1e-3f || std::abs(o.y - (float) origin.y) > 1e-3f)
        return false;
    // The composite shifted by the origin must lie inside the backdrop, so every row read from it
    // later is in range.
    return backdrop.image->getBounds().contains(composite.getBounds() + origin);
}

void CurvePainter::flattenOntoBackdrop(juce::Rectangle<int> pixels, const juce::Image& source,
                                       const juce::Image& backdrop, juce::Point<int> origin, juce::Image& destination,
                                       PixelBlend::Rounding rounding)
{
    // The backdrop is read shifted by origin, the source and the destination at the same pixel
    // positions.
    const juce::Image::BitmapData under(backdrop, pixels.getX() + origin.x, pixels.getY() + origin.y, pixels.getWidth(),
                                        pixels.getHeight());
    const juce::Image::BitmapData over(source, pixels.getX(), pixels.getY(), pixels.getWidth(), pixels.getHeight());
    const juce::Image::BitmapData out(destination, pixels.getX(), pixels.getY(), pixels.getWidth(), pixels.getHeight(),
                                      juce::Image::BitmapData::writeOnly);
    const int width = pixels.getWidth();
    for (int row = 0; row < pixels.getHeight(); ++row)
    {
        auto* d = out.getLinePointer(row);
        // Three bytes per pixel: backdrop and destination are RGB; the ARGB source is blended over
        // the copy.
        std::memcpy(d, under.getLinePointer(row), (size_t) width * 3);
        if (rounding == PixelBlend::Rounding::nearest)
            PixelBlend::layerOverRow<3, PixelBlend::Rounding::nearest>(d, over.getLinePointer(row), width);
        else
            PixelBlend::layerOverRow<3>(d, over.getLinePointer(row), width);
    }
}

void CurvePainter::updateBase(const Backdrop& backdrop, juce::Point<int> origin)
{
    // Rebuilt only when the backdrop's version, the grid layer's size or the origin changed, or
    // paintGridLayer cleared baseValid; version 0 never counts as unchanged, so such a backdrop is
    // flattened again on each call.
    if (baseValid && backdrop.version != 0 && baseVersion == backdrop.version
        && base.getBounds() == gridLayer.getBounds() && baseOrigin == origin)
        return;
    // Reallocated only when the size or format no longer fits; the flatten below overwrites every
    // pixel, so it is not cleared.
    if (base.getBounds() != gridLayer.getBounds() || base.getFormat() != juce::Image::RGB)
        base = juce::Image(juce::Image::RGB, gridLayer.getWidth(), gridLayer.getHeight(), false);

    // Rounded to nearest: the still picture under the liquid, blended once per rebuild.
    flattenOntoBackdrop(base.getBounds(), gridLayer, *backdrop.image, origin, base, PixelBlend::Rounding::nearest);

    baseVersion = backdrop.version;
    baseOrigin = origin;
    baseValid = true;
}

juce::PixelARGB CurvePainter::liquidRowColour(const LiquidBody& liquid, int y, float scale) noexcept
{
    // Each liquid layer has one colour per row below the waves, read at the row's view y (device
    // row divided by scale); layer 1 is blended over layer 0.
    auto colour = liquid.pixelAt(0, (float) y / scale);
    colour.blend(liquid.pixelAt(1, (float) y / scale));
    return colour;
}

void CurvePainter::blendRows(juce::Image under, juce::Image& destination, juce::Rectangle<int> pixels, int wavesTop,
                             int wavesBottom, juce::Rectangle<int> liquidPixels, const LiquidBody& liquid,
                             const LiquidRows& liquidRows, float scale)
{
    // RGB: the rows over the backdrop, into the flattened image. ARGB: the grid layer's rows,
    // into the composite.
    const bool opaque = destination.getFormat() == juce::Image::RGB;
    const int bytes = opaque ? 3 : 4;
    const juce::Image::BitmapData below(under, pixels.getX(), pixels.getY(), pixels.getWidth(), pixels.getHeight(),
                                        juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData overlay(overlayLayer, pixels.getX(), pixels.getY(), pixels.getWidth(),
                                          pixels.getHeight(), juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out(destination, pixels.getX(), pixels.getY(), pixels.getWidth(), pixels.getHeight(),
                                      juce::Image::BitmapData::writeOnly);
    const int width = pixels.getWidth();
    // The liquid's columns within this run, clamped to 0..width so a fill never starts before the
    // row or runs past it.
    const int liquidFrom = juce::jlimit(0, width, liquidPixels.getX() - pixels.getX());
    const int liquidTo = juce::jlimit(0, width, liquidPixels.getRight() - pixels.getX());

    for (int row = 0; row < pixels.getHeight(); ++row)
    {
        const int y = pixels.getY() + row;
        const bool waves = liquid.visible && y >= wavesTop && y < wavesBottom;
        // Over the backdrop the rows the waves move in come from the composite; in the
        // composite they get the grid only, and the liquid and the overlay follow there.
        if (waves && opaque)
            continue;

        auto* d = out.getLinePointer(row);
        // Each written row starts as a copy of what lies under it: the flattened base or the grid
        // layer.
        std::memcpy(d, below.getLinePointer(row), (size_t) (width * bytes));
        if (waves)
            continue;

        // Still-liquid rows: liquid visible, below the waves, above the liquid's clip bottom, and
        // some columns to cover.
        if (liquid.visible && y >= wavesBottom && y < liquidPixels.getBottom() && liquidTo > liquidFrom)
        {
            // Below the waves both liquid layers cover the whole row, with one colour each: the
            // second over the first is one colour too.
            const auto colour = y >= liquidRows.top && y < liquidRows.bottom ? liquidRows.colours[y - liquidRows.top]
                                                                             : liquidRowColour(liquid, y, scale);
            if (opaque)
                PixelBlend::colourOverRow<3>(d + 3 * liquidFrom, colour, liquidTo - liquidFrom);
            else
                PixelBlend::colourOverRow<4>(d + 4 * liquidFrom, colour, liquidTo - liquidFrom);
        }

        // The overlay goes over each written row last, across the whole width, so curve and labels
        // stay above the liquid.
        if (opaque)
            PixelBlend::layerOverRow<3>(d, overlay.getLinePointer(row), width);
        else
            PixelBlend::layerOverRow<4>(d, overlay.getLinePointer(row), width);
    }
}

bool CurvePainter::paintLayersAndLiquid(juce::Graphics& g, const CurveScene& scene, const Backdrop& backdrop,
                                        bool& flat)
{
    // Blending the two layers and the liquid here, once per pixel, costs a fraction of three
    // blends of whole images and two gradient fills; it needs both layers at the same size.
    if (gridLayer.getBounds() != overlayLayer.getBounds() || gridLayerScale != overlayLayerScale
        || gridLayer.getFormat() != juce::Image::ARGB || overlayLayer.getFormat() != juce::Image::ARGB)
        return false;

    const auto clip = g.getClipBounds();
    // An empty clip counts as handled, and flat keeps the value the caller passed in.
    if (clip.isEmpty())
        return true;

    const float s = gridLayerScale;
    const auto bounds = gridLayer.getBounds();
    // Reallocated only on a size or format change; blendRows writes every row of each run it is
    // given.
    if (composite.getBounds() != bounds || composite.getFormat() != juce::Image::ARGB)
        composite = juce::Image(juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), false);

    const int W = scene.width, H = scene.height;
    LiquidBody liquid;
    // A view of 22 units or less leaves the liquid default-constructed.
    if (H > 22)
        liquid = liquidBody(liquidArea(scene), scene.liquidLevel, liquidSurfaceColour(scene), liquidBottomColour(),
                            liquidWaveHeight);

    // Pixel rows and columns of the liquid: the rectangle it is clipped to, the band its
    // waves move in (drawn as fillLiquid draws it) and the still part below.
    const auto liquidPixels =
        (juce::Rectangle<float>(4.0f, 4.0f, (float) juce::jmax(W - 8, 0), (float) juce::jmax(H - 8, 0)) * s)
            .getSmallestIntegerContainer()
            .getIntersection(bounds);
    // The waves band is widened to whole device rows and kept inside the liquid's clip: at scale
    // 2, waves from 100.3 to 140.6 give rows 200 up to 282.
    const int wavesTop = juce::jmax(liquidPixels.getY(), (int) std::floor(liquid.wavesTop * s));
    const int wavesBottom = juce::jmin(liquidPixels.getBottom(), (int) std::ceil(liquid.wavesBottom * s));

    // Only where the screen is painted: the clip, in tiles of the view. Neighbouring tiles in a
    // row are blended together, as one run of pixels (the union of theirs).
    constexpr int tile = 32;
    juce::Rectangle<int> wavesNeeded;
    // Rounds down to a multiple of 32 for negative values too: -1 gives -32, where plain division
    // would give 0.
    const auto tileStart = [](int v) { return (v >= 0 ? v / tile : -((tile - 1 - v) / tile)) * tile; };
    const auto tilePixels = [&](int tx, int ty)
    {
        // A tile's device pixels, grown by one pixel each way and kept within the layer.
        return (juce::Rectangle<int>(tx, ty, tile, tile).toFloat() * s)
            .getSmallestIntegerContainer()
            .expanded(1)
            .getIntersection(bounds);
    };
    const auto forEachTile = [&](auto&& paintTiles)
    {
        for (int ty = tileStart(clip.getY()); ty < clip.getBottom(); ty += tile)
        {
            juce::Rectangle<int> run;
            for (int tx = tileStart(clip.getX()); tx < clip.getRight(); tx += tile)
            {
                // A tile outside the clip region, which may be made of several rectangles, ends
                // the current run, so no run spans an unpainted gap.
                const auto pixels =
                    g.clipRegionIntersects({ tx, ty, tile, tile }) ? tilePixels(tx, ty) : juce::Rectangle<int>();
                if (pixels.isEmpty())
                {
                    if (!run.isEmpty())
                        paintTiles(run);
                    run = {};
                }
                else
                {
                    // Neighbouring tiles join into one rectangle, blended as a single run.
                    run = run.isEmpty() ? pixels : run.getUnion(pixels);
                }
            }
            if (!run.isEmpty())
                paintTiles(run);
        }
    };

    // The liquid's row colours for the rows the tiles cover.
    LiquidRows liquidRows;
    if (liquid.visible)
    {
        const int firstTile = tileStart(clip.getY()), lastTile = tileStart(clip.getBottom() - 1);
        // Row colours cover the rows from the first tile row's top to the last tile row's bottom,
        // but only below the waves and above the liquid's clip bottom; the vector keeps its
        // storage between paints.
        liquidRows.top = juce::jmax(wavesBottom, tilePixels(0, firstTile).getY());
        liquidRows.bottom = juce::jmin(liquidPixels.getBottom(), tilePixels(0, lastTile).getBottom());
        liquidRowColours.resize((size_t) juce::jmax(0, liquidRows.bottom - liquidRows.top));
        for (int y = liquidRows.top; y < liquidRows.bottom; ++y)
            liquidRowColours[(size_t) (y - liquidRows.top)] = liquidRowColour(liquid, y, s);
        liquidRows.colours = liquidRowColours.data();
    }
    juce::Point<int> origin;
    // flat tells paint whether the backdrop was flattened in, which it needs to judge whether the
    // view is opaque.
    flat = backdropFits(backdrop, origin);
    if (flat)
    {
        if (flattened.getBounds() != bounds || flattened.getFormat() != juce::Image::RGB)
            flattened = juce::Image(juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), false);
        // The base must be current before the tiles below read it.
        updateBase(backdrop, origin);
    }

    const juce::Rectangle<int> wavesBand { bounds.getX(), wavesTop, bounds.getWidth(),
                                           juce::jmax(0, wavesBottom - wavesTop) };
    forEachTile(
        [&](juce::Rectangle<int> pixels)
        {
            const bool waves = liquid.visible && wavesBottom > wavesTop;
            if (flat)
            {
                // Over the backdrop the still rows go straight to the opaque image; only the
                // waves' rows need the composite.
                blendRows(base, flattened, pixels, wavesTop, wavesBottom, liquidPixels, liquid, liquidRows, s);
                // Over the backdrop, the composite is needed only for the run's rows inside the
                // waves band, which blendRows skipped in the flattened image.
                if (waves && pixels.intersects(wavesBand))
                    blendRows(gridLayer, composite, pixels.getIntersection(wavesBand), wavesTop, wavesBottom,
                              liquidPixels, liquid, liquidRows, s);
            }
            else
            {
                blendRows(gridLayer, composite, pixels, wavesTop, wavesBottom, liquidPixels, liquid, liquidRows, s);
            }
            // Gathers every waves pixel the tiles touched, so the liquid is drawn once over their
            // union.
            if (waves)
                wavesNeeded = wavesNeeded.getUnion(pixels.getIntersection(wavesBand));
        });

    // The rows of the waves: over the grid, the liquid as fillLiquid draws it, then the overlay.
    if (!wavesNeeded.isEmpty())
    {
        // These composite rows hold only the grid so far; the liquid is drawn there at the layer
        // scale, then the overlay, which is already in device pixels, unscaled.
        juce::Graphics cg(composite);
        cg.reduceClipRegion(wavesNeeded);
        {
            juce::Graphics::ScopedSaveState state(cg);
            cg.addTransform(juce::AffineTransform::scale(s));
            paintLiquid(cg, scene);
        }
        cg.setOpacity(1.0f);
        cg.drawImageAt(overlayLayer, 0, 0);
    }

    g.setOpacity(1.0f);
    if (flat)
    {
        // The finished wave rows are blended onto the backdrop with downward rounding, filling the
        // rows blendRows skipped before the flattened image is drawn.
        if (!wavesNeeded.isEmpty())
            flattenOntoBackdrop(wavesNeeded, composite, *backdrop.image, origin, flattened, PixelBlend::Rounding::down);
        // The device-pixel image is drawn back at 1/s, one pixel per device pixel.
        g.drawImageTransformed(flattened, juce::AffineTransform::scale(1.0f / s));
    }
    else
    {
        // Without a fitting backdrop, the backdrop is drawn first and the ARGB composite over it.
        drawBackdrop(g, backdrop);
        g.drawImageTransformed(composite, juce::AffineTransform::scale(1.0f / s));
    }
    return true;
}

void CurvePainter::paintPulse(juce::Graphics& g, const CurveScene& scene)
{
    const float pulse = scene.pulse;
    // The ring widens as the pulse fades: pulse 1 gives half-width 6 and alpha 140 of 255; pulse
    // 0.5 gives 23 and 70.
    const float s = (1.0f - pulse) * 34.0f + 6.0f;
    const float a = pulse * 0.55f;
    const int alpha = a <= 0.0f ? 0 : (a >= 1.0f ? 255 : juce::roundToInt(a * 255.0f));
    g.setColour(withAlphaByte(Palette::accent, alpha));
    // An ellipse 0.7 times as tall as it is wide, centred on the plot's top-left corner.
    g.drawEllipse(CurvePlot::left - s, CurvePlot::top - 0.35f * s, 2.0f * s, 0.7f * s, 1.4f);
}

void CurvePainter::paintPlayhead(juce::Graphics& g, const CurveScene& scene) const
{
    const auto head = scene.playhead;
    const float x = head.x, y = head.y;
    const float r = playheadRadius(scene.editMode);

    g.setColour(withAlphaByte(Palette::accent, 64));
    g.fillEllipse(juce::Rectangle<float>(3.4f * r, 3.4f * r).withCentre(head));

    auto& drop = dropPath;
    drop.clear();
    // A droplet: the tip 1.9 r above the centre, a rounded bottom r below, widest r to each side;
    // the left two cubics mirror the right two.
    drop.startNewSubPath(x, y - 1.9f * r);
    drop.cubicTo(x + 0.25f * r, y - 1.1f * r, x + r, y - 0.45f * r, x + r, y + 0.15f * r);
    drop.cubicTo(x + r, y + 0.75f * r, x + 0.5f * r, y + r, x, y + r);
    drop.cubicTo(x - 0.5f * r, y + r, x - r, y + 0.75f * r, x - r, y + 0.15f * r);
    drop.cubicTo(x - r, y - 0.45f * r, x - 0.25f * r, y - 1.1f * r, x, y - 1.9f * r);
    drop.closeSubPath();

    // The gradient runs from white at the tip to the accent at the bottom.
    dropFill.apply(g, Palette::white, { 0.0f, y - 1.9f * r }, Palette::accent, { 0.0f, y + r }, false);
    g.fillPath(drop);

    g.setColour(withAlphaByte(Palette::white, 204));
    // A small highlight left of the centre.
    g.fillEllipse(x - 0.45f * r, y - 0.2f * r, 0.35f * r, 0.35f * r);
}

bool CurvePainter::paint(juce::Graphics& g, const CurveScene& scene, const Backdrop& backdrop)
{
    const float physical = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Layers are painted at the device scale but never below 1.
    const float s = juce::jmax(1.0f, physical);

    if (layerIsStale(scene, gridLayer, gridLayerScale, gridLayerDirty, s))
        paintGridLayer(scene, s);
    if (layerIsStale(scene, overlayLayer, overlayLayerScale, overlayLayerDirty, s))
        paintOverlayLayer(scene, s);

    // flat starts from the last paint's result, which survives when the fast path returns early on
    // an empty clip.
    bool flat = coversWholePixels;
    // When the layers differ in size, scale or format, backdrop, grid, liquid and overlay are
    // drawn one after another instead.
    if (!paintLayersAndLiquid(g, scene, backdrop, flat))
    {
        flat = false;
        drawBackdrop(g, backdrop);
        g.setOpacity(1.0f);
        if (!g.getClipBounds().isEmpty())
            g.drawImageTransformed(gridLayer, juce::AffineTransform::scale(1.0f / gridLayerScale));

        paintLiquid(g, scene);

        g.setOpacity(1.0f);
        g.drawImageTransformed(overlayLayer, juce::AffineTransform::scale(1.0f / overlayLayerScale));
    }

    // The pulse and playhead are not cached; they are drawn over the finished view on every paint.
    if (scene.pulse > 0.0f)
        paintPulse(g, scene);

    paintPlayhead(g, scene);

    // Opaque pixels everywhere, and the view's edges on whole device pixels (a partly covered
    // edge pixel would need what lies under it).
    const auto whole = [](float v) { return std::abs(v - std::round(v)) < 1e-3f; };
    // Needs the flattened path, s equal to the device scale (so not below 1), and whole device
    // pixels at both edges: 201 units at scale 1.5 give 301.5, so not whole.
    coversWholePixels =
        flat && std::abs(physical - s) < 1e-4f && whole((float) scene.width * s) && whole((float) scene.height * s);
    return coversWholePixels;
}

void CurvePainter::drawBackdrop(juce::Graphics& g, const Backdrop& backdrop)
{
    // Where the backdrop's pixels are not the layers' one for one, the renderer draws it under
    // the view as the panel draws it around the view: the view stays opaque.
    if (backdrop.image == nullptr || !backdrop.image->isValid() || !(backdrop.scale > 0.0f)
        || g.getClipBounds().isEmpty())
        return;
    g.setOpacity(1.0f);
    // Scaled from backdrop pixels to view units and shifted so the view's origin within the
    // backdrop lands at 0,0.
    g.drawImageTransformed(
        *backdrop.image,
        juce::AffineTransform::scale(1.0f / backdrop.scale).translated(-backdrop.origin.x, -backdrop.origin.y));
}

juce::Rectangle<int> CurvePainter::playheadArea(juce::Point<float> head, bool editMode) noexcept
{
    // The glow reaches 1.7 R around the centre and the droplet's tip 1.9 R above it.
    const float reach = 2.0f * playheadRadius(editMode) + 2.0f;
    // The square reaches 2r + 2 from the centre each way: r 7 gives 16, so a 32-unit square,
    // rounded outward to whole units.
    return juce::Rectangle<float>(2.0f * reach, 2.0f * reach).withCentre(head).getSmallestIntegerContainer();
}
