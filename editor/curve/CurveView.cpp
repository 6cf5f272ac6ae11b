#include "editor/curve/CurveView.h"

#include "editor/look/Drawing.h"
#include "editor/look/Palette.h"
#include "editor/look/PixelBlend.h"
#include "editor/look/UiCaches.h"
#include "engine/CurveTableExchange.h"
#include "engine/EditorModel.h"
#include "engine/EngineRules.h"
#include "shapes/CurveSmoothing.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define UVO_BLEND_SSE2 1
#endif

namespace
{
constexpr float pointHitRadius = 9.0f;
constexpr float handleHitRadius = 8.0f;
constexpr float minHandleSegmentWidth = 14.0f;
constexpr float minHandleLevelChange = 0.004f;
constexpr float pixelsPerCurvature = 90.0f;
constexpr float insertMargin = 4.0f;
constexpr float firstInsertX = 0.0005f;
constexpr float lastInsertX = 0.9995f;
constexpr float levelSnapSteps = 16.0f;
constexpr float scaleTolerance = 0.01f;
constexpr float pulseDecay = 0.86f;
constexpr float pulseFloor = 0.02f;
constexpr float tensionThreshold = 1e-6f;
constexpr float paramThreshold = 5e-4f;
constexpr float liquidWaveHeight = 2.0f;
// Room around a wave surface for its amplitude and antialiasing.
constexpr float liquidBandMargin = liquidWaveHeight + 2.0f;

inline float clampUnit(float v) noexcept { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

inline juce::Colour withAlphaByte(juce::Colour c, int alpha) { return c.withAlpha((juce::uint8) alpha); }

juce::Font boldFont(float height, float kerning) { return cachedFont(height, juce::Font::bold, kerning); }

int clampedPointCount(const Uvo::ShapeData& shape) noexcept
{
    return juce::jlimit(0, Uvo::maxShapePoints, shape.numPoints);
}

bool noSnapHeld(const juce::MouseEvent& e) noexcept { return e.mods.isCtrlDown() || e.mods.isAltDown(); }

void removePoint(Uvo::ShapeData& shape, int index) noexcept
{
    const int n = clampedPointCount(shape);
    for (int k = index; k < n - 1; ++k)
        shape.points[(size_t) k] = shape.points[(size_t) k + 1];
    shape.numPoints = n - 1;
}
} // namespace

CurveView::CurveView(EditorModel& m)
    : model(m), smoothedTable(std::make_unique<Uvo::CurveTable>()), scratchTable(std::make_unique<Uvo::CurveTable>()),
      customTableCopy(std::make_unique<VersionedTable>())
{
    helpText = juce::String::fromUTF8("clic : ajouter un point  \xc2\xb7  glisser : d\xc3\xa9placer  \xc2\xb7  "
                                      "poign\xc3\xa9"
                                      "e du milieu : courbure  \xc2\xb7  double-clic : supprimer  \xc2\xb7  "
                                      "Alt : sans aimant");
    setOpaque(false);
}

CurveView::~CurveView()
{
    // An editor closed in the middle of a drag must not leave the store's gesture open: it
    // would swallow every later undo entry.
    if (gestureOpen)
        model.endShapeEdit(gestureId);
}

//==============================================================================
juce::Rectangle<float> CurveView::plotArea() const noexcept
{
    const float w = (float) juce::jmax(getWidth() - 28, 0);
    const float h = (float) juce::jmax(juce::jmax(getHeight() - 32, 0) - 6, 0);
    return { plotLeft, plotTop, w, h };
}

juce::Point<float> CurveView::toScreen(float x, float y) const noexcept
{
    const auto plot = plotArea();
    const float w = plot.getWidth(), h = plot.getHeight();
    return { plotLeft + w * x, plotTop + h - h * y };
}

juce::Point<float> CurveView::fromScreen(juce::Point<float> position) const noexcept
{
    const auto plot = plotArea();
    const float w = plot.getWidth(), h = plot.getHeight();
    // clampUnit turns the NaN of 0 / 0 into 0, and an infinity into 0 or 1.
    return { clampUnit((position.x - plotLeft) / w), clampUnit((plotTop + h - position.y) / h) };
}

float CurveView::snapX(float x, bool noSnap) const noexcept
{
    const int grid = model.getGridDivisions();
    if (noSnap || grid <= 0)
        return x;
    const auto g = (float) grid;
    return std::round(g * x) / g;
}

float CurveView::snapY(float y, bool noSnap) const noexcept
{
    if (noSnap || model.getGridDivisions() <= 0)
        return y;
    return std::round(levelSnapSteps * y) / levelSnapSteps;
}

bool CurveView::handlePosition(const Uvo::ShapeData& shape, int segment, juce::Point<float>& position) const noexcept
{
    const int n = clampedPointCount(shape);
    if (segment < 0 || segment + 1 >= n)
        return false;

    const auto plot = plotArea();
    const float w = plot.getWidth(), h = plot.getHeight();
    const auto& a = shape.points[(size_t) segment];
    const auto& b = shape.points[(size_t) segment + 1];

    if (!((b.x - a.x) * w >= minHandleSegmentWidth) || !(std::abs(b.y - a.y) >= minHandleLevelChange))
        return false;

    const float e = Uvo::curvatureWarp(0.5f, a.curvature);
    position = { plotLeft + (a.x + b.x) * 0.5f * w, plotTop + h - (a.y + (b.y - a.y) * e) * h };
    return true;
}

CurveView::Hit CurveView::hitTestCurve(juce::Point<float> position) const
{
    if (!editMode)
        return {};

    const auto shape = model.readCustomShape().shape;
    const int n = clampedPointCount(shape);

    Hit hit;
    float best = pointHitRadius;
    for (int i = 0; i < n; ++i)
    {
        const auto p = toScreen(shape.points[(size_t) i].x, shape.points[(size_t) i].y);
        const float d = std::hypot(position.x - p.x, position.y - p.y);
        if (d < best)
        {
            best = d;
            hit = { 1, i };
        }
    }

    if (hit.kind != 0 || n < 2)
        return hit;

    best = handleHitRadius;
    for (int j = 0; j < n - 1; ++j)
    {
        juce::Point<float> p;
        if (!handlePosition(shape, j, p))
            continue;
        const float d = std::hypot(position.x - p.x, position.y - p.y);
        if (d < best)
        {
            best = d;
            hit = { 2, j };
        }
    }
    return hit;
}

//==============================================================================
float CurveView::playheadPhase(float displayPhase) noexcept
{
    // The sign first: a negative phase means no curve is running and the playhead rests at the
    // end. A NaN also rests there.
    if (displayPhase < 0.0f)
        return 1.0f;
    return displayPhase <= 1.0f ? displayPhase : 1.0f;
}

juce::Point<float> CurveView::playheadPoint(float phase) const noexcept
{
    const float p = clampUnit(phase);
    const float f = p * 256.0f;
    const int k = juce::jlimit(0, numDisplayPoints - 2, (int) f);
    const float x = plotLeft + plotArea().getWidth() * p;
    const float y =
        displayValues[(size_t) k] + (displayValues[(size_t) k + 1] - displayValues[(size_t) k]) * (f - (float) k);
    return { x, y };
}

//==============================================================================
void CurveView::computeDisplayValues()
{
    const Uvo::CurveTable* source = nullptr;
    if (cachedCustom)
    {
        model.readCustomTable(*customTableCopy);
        source = &customTableCopy->table;
    }
    else
    {
        source = &Uvo::factoryTable(cachedCurve); // an index outside 0..11 gives the default curve
    }

    const int radius = Uvo::smoothRadius(cachedSmooth > 0.0f ? cachedSmooth : 0.0f); // NaN reads as 0
    if (radius > 0)
    {
        Uvo::smoothCurveTable(*source, *smoothedTable, *scratchTable, radius);
        source = smoothedTable.get();
    }

    const float tension = EngineRules::clampTension(cachedTension);
    const bool bends = tension > tensionThreshold || tension < -tensionThreshold;
    const float amount = EngineRules::clampAmount(cachedAmount);
    const float h = plotArea().getHeight();
    const float bottom = plotTop + h;

    for (int i = 0; i < numDisplayPoints; ++i)
    {
        // Point 0 is the table's end value: the cycle drawn starts where the previous one ended.
        const double phase = (i == 0 || i == numDisplayPoints - 1) ? 1.0 : (double) i / 256.0;
        float depth = Uvo::tableValueAt(*source, phase);
        if (bends)
            depth = Uvo::tensionWarp(depth, tension);

        const float y = bottom - (1.0f - amount * depth) * h;
        displayValues[(size_t) i] = std::isfinite(y) ? y : bottom;
    }
}

void CurveView::rebuildPaths()
{
    computeDisplayValues();

    const auto plot = plotArea();
    const float w = plot.getWidth(), h = plot.getHeight();
    const float bottom = plotTop + h;

    curveLine.clear();
    curveLine.startNewSubPath(plotLeft, displayValues[0]);
    for (int i = 1; i < numDisplayPoints; ++i)
        curveLine.lineTo(plotLeft + (float) i * w / 256.0f, displayValues[(size_t) i]);

    curveFill = curveLine;
    curveFill.lineTo(plotLeft + w, bottom);
    curveFill.lineTo(plotLeft, bottom);
    curveFill.closeSubPath();

    shapeLine.clear();
    if (editMode)
    {
        shownShape = model.readCustomShape().shape;
        const int n = clampedPointCount(shownShape);
        const auto& pts = shownShape.points;

        if (n > 0)
        {
            const auto start = toScreen(pts[0].x, pts[0].y);
            shapeLine.startNewSubPath(start);
        }

        for (int j = 0; j < n; ++j)
        {
            if (j >= 1)
                shapeLine.lineTo(toScreen(pts[(size_t) j].x, pts[(size_t) j].y));

            if (j + 1 < n)
            {
                const auto& a = pts[(size_t) j];
                const auto& b = pts[(size_t) j + 1];
                const float steps = (b.x - a.x) * w / 3.0f;
                int s = steps >= 1.0f ? (int) juce::jmin(steps, 64.0f) : 0; // one step per 3 px
                for (int k = 1; k < s; ++k)
                {
                    const float u = (float) k / (float) s;
                    const float e = Uvo::curvatureWarp(u, a.curvature);
                    shapeLine.lineTo(toScreen(a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * e));
                }
            }
        }

        shapeFill = shapeLine;
        shapeFill.lineTo(plotLeft + w, bottom);
        shapeFill.lineTo(plotLeft, bottom);
        shapeFill.closeSubPath();
    }

    pathsDirty = false;
    overlayLayerDirty = true;
}

//==============================================================================
juce::Rectangle<int> CurveView::layerPixelBounds(float scale) const noexcept
{
    return { juce::jmax(1, juce::roundToInt((float) getWidth() * scale)),
             juce::jmax(1, juce::roundToInt((float) getHeight() * scale)) };
}

bool CurveView::layerIsStale(const juce::Image& image, float layerScale, bool dirty, float scale) const noexcept
{
    // A small change of scale keeps the layer, but never one of another pixel size: drawn
    // resampled it would blur and shift against the panel around it.
    return dirty || image.isNull() || std::abs(scale - layerScale) > scaleTolerance
           || image.getBounds() != layerPixelBounds(scale);
}

void CurveView::prepareLayerImage(juce::Image& image, float scale) const
{
    const auto bounds = layerPixelBounds(scale);
    const int width = bounds.getWidth(), height = bounds.getHeight();

    if (image.isValid() && image.getWidth() == width && image.getHeight() == height)
        image.clear(image.getBounds());
    else
        image = juce::Image(juce::Image::ARGB, width, height, true);
}

void CurveView::paintGridLayer(float scale)
{
    prepareLayerImage(gridLayer, scale);
    juce::Graphics g(gridLayer);
    g.addTransform(juce::AffineTransform::scale(scale));

    const auto W = (float) getWidth(), H = (float) getHeight();
    const auto plot = plotArea();
    const float w = plot.getWidth(), h = plot.getHeight();

    gridFill.apply(g, juce::Colour(0x60061a22u), { 0.0f, 0.0f }, juce::Colour(0xe0010608u), { 0.0f, H }, false);
    g.fillRoundedRectangle(0.0f, 0.0f, W, H, 10.0f);

    g.setColour(editMode ? withAlphaByte(Palette::accent, 89) : withAlphaByte(Palette::white, 13));
    g.drawRoundedRectangle(0.5f, 0.5f, juce::jmax(W - 1.0f, 0.0f), juce::jmax(H - 1.0f, 0.0f), 10.0f, 1.0f);

    const int grid = model.getGridDivisions();
    const bool fineGrid = editMode && grid > 0;
    const int columns = fineGrid ? grid : 4;
    const int rows = fineGrid ? 8 : 2;

    if (h > 0.0f && columns > 1)
    {
        for (int j = 1; j < columns; ++j)
        {
            const int x = juce::roundToInt(plotLeft + (float) j * w / (float) columns);
            g.setColour(withAlphaByte(Palette::white, (j * 4) % columns == 0 ? 15 : 8));
            g.drawVerticalLine(x, plotTop, plotTop + h);
        }
    }

    if (w > 0.0f)
    {
        for (int i = 0; i <= rows; ++i)
        {
            const int y = juce::roundToInt(plotTop + (float) i * h / (float) rows);
            const bool major = i == 0 || i == rows || 2 * i == rows;
            g.setColour(withAlphaByte(Palette::white, major ? 15 : 6));
            g.drawHorizontalLine(y, plotLeft, plotLeft + w);
        }
    }

    gridLayerScale = scale;
    gridLayerDirty = false;
    baseValid = false;
}

void CurveView::paintHandles(juce::Graphics& g)
{
    const int n = clampedPointCount(shownShape);
    auto& diamond = handlePath;

    for (int j = 0; j + 1 < n; ++j)
    {
        juce::Point<float> c;
        if (!handlePosition(shownShape, j, c))
            continue;

        const bool active = (hoverKind == 2 && hoverIndex == j) || (dragKind == 2 && dragIndex == j);
        const float d = active ? 5.5f : 4.0f;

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

void CurveView::paintPoints(juce::Graphics& g)
{
    const int n = clampedPointCount(shownShape);

    for (int i = 0; i < n; ++i)
    {
        const auto p = toScreen(shownShape.points[(size_t) i].x, shownShape.points[(size_t) i].y);
        const bool active = (hoverKind == 1 && hoverIndex == i) || (dragKind == 1 && dragIndex == i);
        const float r = active ? 6.5f : 5.0f;

        g.setColour(withAlphaByte(Palette::accent, active ? 89 : 46));
        g.fillEllipse(juce::Rectangle<float>(3.0f * r, 3.0f * r).withCentre(p));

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

void CurveView::paintOverlayLayer(float scale)
{
    prepareLayerImage(overlayLayer, scale);
    juce::Graphics g(overlayLayer);
    g.addTransform(juce::AffineTransform::scale(scale));

    const auto plot = plotArea();
    const float w = plot.getWidth(), h = plot.getHeight();
    const float bottom = plotTop + h;
    const juce::PathStrokeType roundStroke6(6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType roundStroke2(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    if (!editMode)
    {
        curveAreaFill.apply(g, withAlphaByte(Palette::accent, 76), { 0.0f, plotTop }, withAlphaByte(Palette::deep, 15),
                            { 0.0f, bottom }, false);
        g.fillPath(curveFill);
        g.setColour(withAlphaByte(Palette::accent, 46));
        g.strokePath(curveLine, roundStroke6);
        g.setColour(Palette::accent);
        g.strokePath(curveLine, roundStroke2);
    }
    else
    {
        curveAreaFill.apply(g, withAlphaByte(Palette::accent, 56), { 0.0f, plotTop }, withAlphaByte(Palette::deep, 10),
                            { 0.0f, bottom }, false);
        g.fillPath(shapeFill);
        g.setColour(withAlphaByte(Palette::accent, 41));
        g.strokePath(shapeLine, roundStroke6);
        g.setColour(Palette::accent);
        g.strokePath(shapeLine, roundStroke2);
        g.setColour(withAlphaByte(Palette::white, 115));
        g.strokePath(curveLine, juce::PathStrokeType(1.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        paintHandles(g);
        paintPoints(g);

        g.setColour(withAlphaByte(Palette::dim, 217));
        g.setFont(boldFont(7.6f, 0.04f));
        g.drawText(helpText, juce::Rectangle<float>(plotLeft, bottom + 1.0f, w, 13.0f), juce::Justification::centred,
                   true);
    }

    g.setColour(withAlphaByte(Palette::dim, 204));
    g.setFont(boldFont(8.0f, 0.15f));
    g.drawText(topLabel, juce::Rectangle<float>(18.0f, 9.0f, 40.0f, 11.0f), juce::Justification::centredLeft, false);
    if (!editMode)
        g.drawText(bottomLabel, juce::Rectangle<float>(18.0f, bottom - 12.0f, 40.0f, 11.0f),
                   juce::Justification::centredLeft, false);

    if (overlayText.isNotEmpty())
    {
        g.setColour(editMode ? Palette::accent : withAlphaByte(Palette::dim, 230));
        g.setFont(boldFont(7.8f, 0.15f));
        g.drawText(overlayText, juce::Rectangle<float>(plotLeft, 8.0f, juce::jmax(w - 4.0f, 0.0f), 12.0f),
                   juce::Justification::centredRight, true);
    }

    overlayLayerScale = scale;
    overlayLayerDirty = false;
}

//==============================================================================
void CurveView::paintLiquid(juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    // Below 23 units there is no room under the labels for any liquid (and the level below
    // would divide by zero or by a negative height).
    if (H <= 22)
        return;

    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(juce::Rectangle<int>(4, 4, juce::jmax(W - 8, 0), juce::jmax(H - 8, 0)));
    fillLiquid(g, liquidArea(), liquidLevel(), animationClock(), 3.0f, liquidSurfaceColour(), liquidBottomColour(),
               liquidWaveHeight, liquidScratch);
}

float CurveView::liquidLevel() const noexcept
{
    const int H = getHeight();
    const float h = plotArea().getHeight();
    return clampUnit(((float) H - (plotTop + h) + h * smoothedLevel) / ((float) H - plotTop));
}

juce::Rectangle<float> CurveView::liquidArea() const noexcept
{
    return { 0.0f, plotTop, (float) getWidth(), (float) getHeight() - plotTop };
}

juce::Colour CurveView::liquidSurfaceColour() const noexcept
{
    return withAlphaByte(Palette::deep, editMode ? 46 : 76);
}

juce::Colour CurveView::liquidBottomColour() const noexcept { return withAlphaByte(Palette::deep, 13); }

namespace
{
// Premultiplied source over destination, with the rounding and clamping of JUCE's software
// renderer, in 16-bit lanes so that the compiler can blend many channels at once.
inline void blendRow(juce::uint8* d, const juce::uint8* s, int numPixels) noexcept
{
    for (int x = 0; x < numPixels; ++x, d += 4, s += 4)
    {
        const auto keep = (juce::uint16)(256 - s[juce::PixelARGB::indexA]);
        for (int c = 0; c < 4; ++c)
        {
            const auto v = (juce::uint16)(s[c] + (juce::uint16)((juce::uint16)(d[c] * keep) >> 8));
            d[c] = (juce::uint8)(v < 255 ? v : 255);
        }
    }
}

// The same with one colour over the whole row.
inline void blendRow(juce::uint8* d, juce::PixelARGB colour, int numPixels) noexcept
{
    const auto* s = reinterpret_cast<const juce::uint8*>(&colour);
    const auto keep = (juce::uint16)(256 - s[juce::PixelARGB::indexA]);
    const juce::uint16 add[4] = { s[0], s[1], s[2], s[3] };
    for (int x = 0; x < numPixels; ++x, d += 4)
        for (int c = 0; c < 4; ++c)
        {
            const auto v = (juce::uint16)(add[c] + (juce::uint16)((juce::uint16)(d[c] * keep) >> 8));
            d[c] = (juce::uint8)(v < 255 ? v : 255);
        }
}

} // namespace

bool CurveView::backdropFits(const Backdrop& backdrop, juce::Point<int>& origin) const
{
    // Only where the backdrop's pixels are the view's pixels one for one.
    if (backdrop.image == nullptr || !backdrop.image->isValid() || backdrop.image->getFormat() != juce::Image::RGB
        || backdrop.scale != gridLayerScale)
        return false;
    const auto o = backdrop.origin * gridLayerScale;
    origin = { juce::roundToInt(o.x), juce::roundToInt(o.y) };
    if (std::abs(o.x - (float) origin.x) > 1e-3f || std::abs(o.y - (float) origin.y) > 1e-3f)
        return false;
    return backdrop.image->getBounds().contains(composite.getBounds() + origin);
}

void CurveView::flattenOntoBackdrop(juce::Rectangle<int> pixels, const juce::Image& source, const juce::Image& backdrop,
                                    juce::Point<int> origin, juce::Image& destination, bool rounded)
{
    const juce::Image::BitmapData under(backdrop, pixels.getX() + origin.x, pixels.getY() + origin.y, pixels.getWidth(),
                                        pixels.getHeight());
    const juce::Image::BitmapData over(source, pixels.getX(), pixels.getY(), pixels.getWidth(), pixels.getHeight());
    const juce::Image::BitmapData out(destination, pixels.getX(), pixels.getY(), pixels.getWidth(), pixels.getHeight(),
                                      juce::Image::BitmapData::writeOnly);
    const int width = pixels.getWidth();
    constexpr int r = juce::PixelRGB::indexR, gr = juce::PixelRGB::indexG, b = juce::PixelRGB::indexB;
    constexpr int sr = juce::PixelARGB::indexR, sg = juce::PixelARGB::indexG, sb = juce::PixelARGB::indexB,
                  sa = juce::PixelARGB::indexA;

    // Premultiplied over opaque, with the rounding and clamping of the renderer's own blend.
    const int half = rounded ? 128 : 0;
    const auto channel = [half](int top, int bottom, int keep)
    {
        const int v = top + ((bottom * keep + half) >> 8);
        return (juce::uint8)(v < 255 ? v : 255);
    };
    for (int row = 0; row < pixels.getHeight(); ++row)
    {
        const auto* s = over.getLinePointer(row);
        const auto* u = under.getLinePointer(row);
        auto* d = out.getLinePointer(row);
        for (int x = 0; x < width; ++x, s += 4, u += 3, d += 3)
        {
            const int keep = 256 - s[sa];
            d[r] = channel(s[sr], u[r], keep);
            d[gr] = channel(s[sg], u[gr], keep);
            d[b] = channel(s[sb], u[b], keep);
        }
    }
}

void CurveView::updateBase(const Backdrop& backdrop, juce::Point<int> origin)
{
    if (baseValid && backdrop.version != 0 && baseVersion == backdrop.version
        && base.getBounds() == gridLayer.getBounds() && baseOrigin == origin)
        return;
    if (base.getBounds() != gridLayer.getBounds() || base.getFormat() != juce::Image::RGB)
        base = juce::Image(juce::Image::RGB, gridLayer.getWidth(), gridLayer.getHeight(), false);

    flattenOntoBackdrop(base.getBounds(), gridLayer, *backdrop.image, origin, base, true);

    baseVersion = backdrop.version;
    baseOrigin = origin;
    baseValid = true;
}

void CurveView::flatRows(juce::Rectangle<int> pixels, int wavesTop, int wavesBottom, juce::Rectangle<int> liquidPixels,
                         const LiquidBody& liquid, float scale)
{
    const juce::Image::BitmapData under(base, pixels.getX(), pixels.getY(), pixels.getWidth(), pixels.getHeight());
    const juce::Image::BitmapData overlay(overlayLayer, pixels.getX(), pixels.getY(), pixels.getWidth(),
                                          pixels.getHeight(), juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out(flattened, pixels.getX(), pixels.getY(), pixels.getWidth(), pixels.getHeight(),
                                      juce::Image::BitmapData::writeOnly);
    const int width = pixels.getWidth();
    const int liquidFrom = juce::jlimit(0, width, liquidPixels.getX() - pixels.getX());
    const int liquidTo = juce::jlimit(0, width, liquidPixels.getRight() - pixels.getX());
    constexpr int r = juce::PixelRGB::indexR, gr = juce::PixelRGB::indexG, b = juce::PixelRGB::indexB;
    constexpr int sr = juce::PixelARGB::indexR, sg = juce::PixelARGB::indexG, sb = juce::PixelARGB::indexB,
                  sa = juce::PixelARGB::indexA;

    for (int row = 0; row < pixels.getHeight(); ++row)
    {
        const int y = pixels.getY() + row;
        // The rows the waves move in are blended from the composite.
        if (liquid.visible && y >= wavesTop && y < wavesBottom)
            continue;

        auto* d = out.getLinePointer(row);
        const auto* u = under.getLinePointer(row);
        std::memcpy(d, u, (size_t) width * 3);

        if (liquid.visible && y >= wavesBottom && y < liquidPixels.getBottom() && liquidTo > liquidFrom)
        {
            auto colour = liquid.pixelAt(0, (float) y / scale);
            colour.blend(liquid.pixelAt(1, (float) y / scale));
            const auto* c = reinterpret_cast<const juce::uint8*>(&colour);
            const auto keep = (juce::uint16)(256 - c[sa]);
            juce::uint16 add[3];
            add[r] = c[sr];
            add[gr] = c[sg];
            add[b] = c[sb];
            auto* p = d + 3 * liquidFrom;
            for (int x = liquidFrom; x < liquidTo; ++x, p += 3)
                for (int k = 0; k < 3; ++k)
                {
                    const auto v = (juce::uint16)(add[k] + (juce::uint16)((juce::uint16)(p[k] * keep) >> 8));
                    p[k] = (juce::uint8)(v < 255 ? v : 255);
                }
        }

        blendOntoRgbRow(d, overlay.getLinePointer(row), width);
    }
}

void CurveView::compositeRows(juce::Rectangle<int> pixels, int wavesTop, int wavesBottom,
                              juce::Rectangle<int> liquidPixels, const LiquidBody& liquid, float scale)
{
    const juce::Image::BitmapData grid(gridLayer, pixels.getX(), pixels.getY(), pixels.getWidth(), pixels.getHeight(),
                                       juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData overlay(overlayLayer, pixels.getX(), pixels.getY(), pixels.getWidth(),
                                          pixels.getHeight(), juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out(composite, pixels.getX(), pixels.getY(), pixels.getWidth(), pixels.getHeight(),
                                      juce::Image::BitmapData::writeOnly);
    const int width = pixels.getWidth();
    const int liquidFrom = juce::jlimit(0, width, liquidPixels.getX() - pixels.getX());
    const int liquidTo = juce::jlimit(0, width, liquidPixels.getRight() - pixels.getX());

    for (int row = 0; row < pixels.getHeight(); ++row)
    {
        const int y = pixels.getY() + row;
        auto* d = out.getLinePointer(row);
        std::memcpy(d, grid.getLinePointer(row), (size_t) width * 4);

        // The rows the waves move in get the grid only: the liquid and the overlay follow there.
        if (liquid.visible && y >= wavesTop && y < wavesBottom)
            continue;

        if (liquid.visible && y >= wavesBottom && y < liquidPixels.getBottom() && liquidTo > liquidFrom)
        {
            // Below the waves both liquid layers cover the whole row, with one colour each: the
            // second over the first is one colour too.
            auto colour = liquid.pixelAt(0, (float) y / scale);
            colour.blend(liquid.pixelAt(1, (float) y / scale));
            blendRow(d + 4 * liquidFrom, colour, liquidTo - liquidFrom);
        }

        blendRow(d, overlay.getLinePointer(row), width);
    }
}

bool CurveView::paintLayersAndLiquid(juce::Graphics& g)
{
    // Blending the two layers and the liquid here, once per pixel, costs a fraction of three
    // blends of whole images and two gradient fills; it needs both layers at the same size.
    if (gridLayer.getBounds() != overlayLayer.getBounds() || gridLayerScale != overlayLayerScale
        || gridLayer.getFormat() != juce::Image::ARGB || overlayLayer.getFormat() != juce::Image::ARGB)
        return false;

    const auto clip = g.getClipBounds();
    if (clip.isEmpty())
        return true;

    const float s = gridLayerScale;
    const auto bounds = gridLayer.getBounds();
    if (composite.getBounds() != bounds || composite.getFormat() != juce::Image::ARGB)
        composite = juce::Image(juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), false);

    const int W = getWidth(), H = getHeight();
    LiquidBody liquid;
    if (H > 22)
        liquid = liquidBody(liquidArea(), liquidLevel(), liquidSurfaceColour(), liquidBottomColour(), liquidWaveHeight);

    // Pixel rows and columns of the liquid: the rectangle it is clipped to, the band its
    // waves move in (drawn as fillLiquid draws it) and the still part below.
    const auto liquidPixels =
        (juce::Rectangle<float>(4.0f, 4.0f, (float) juce::jmax(W - 8, 0), (float) juce::jmax(H - 8, 0)) * s)
            .getSmallestIntegerContainer()
            .getIntersection(bounds);
    const int wavesTop = juce::jmax(liquidPixels.getY(), (int) std::floor(liquid.wavesTop * s));
    const int wavesBottom = juce::jmin(liquidPixels.getBottom(), (int) std::ceil(liquid.wavesBottom * s));

    // Only where the screen is painted: the clip, in tiles of the view.
    constexpr int tile = 32;
    juce::Rectangle<int> wavesNeeded;
    const auto tileStart = [](int v) { return (v >= 0 ? v / tile : -((tile - 1 - v) / tile)) * tile; };
    const auto forEachTile = [&](auto&& paintTile)
    {
        for (int ty = tileStart(clip.getY()); ty < clip.getBottom(); ty += tile)
            for (int tx = tileStart(clip.getX()); tx < clip.getRight(); tx += tile)
            {
                const juce::Rectangle<int> area(tx, ty, tile, tile);
                if (!g.clipRegionIntersects(area))
                    continue;
                const auto pixels =
                    (area.toFloat() * s).getSmallestIntegerContainer().expanded(1).getIntersection(bounds);
                if (!pixels.isEmpty())
                    paintTile(pixels);
            }
    };
    Backdrop backdrop;
    juce::Point<int> origin;
    if (backdropProvider != nullptr)
        backdrop = backdropProvider();
    const bool flat = backdropFits(backdrop, origin);
    if (flat)
    {
        if (flattened.getBounds() != bounds || flattened.getFormat() != juce::Image::RGB)
            flattened = juce::Image(juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), false);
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
                flatRows(pixels, wavesTop, wavesBottom, liquidPixels, liquid, s);
                if (waves && pixels.intersects(wavesBand))
                    compositeRows(pixels.getIntersection(wavesBand), wavesTop, wavesBottom, liquidPixels, liquid, s);
            }
            else
            {
                compositeRows(pixels, wavesTop, wavesBottom, liquidPixels, liquid, s);
            }
            if (waves)
                wavesNeeded = wavesNeeded.getUnion(pixels.getIntersection(wavesBand));
        });

    // The rows of the waves: over the grid, the liquid as fillLiquid draws it, then the overlay.
    if (!wavesNeeded.isEmpty())
    {
        juce::Graphics cg(composite);
        cg.reduceClipRegion(wavesNeeded);
        {
            juce::Graphics::ScopedSaveState state(cg);
            cg.addTransform(juce::AffineTransform::scale(s));
            paintLiquid(cg);
        }
        cg.setOpacity(1.0f);
        cg.drawImageAt(overlayLayer, 0, 0);
    }

    g.setOpacity(1.0f);
    if (flat)
    {
        if (!wavesNeeded.isEmpty())
            flattenOntoBackdrop(wavesNeeded, composite, *backdrop.image, origin, flattened, false);
        g.drawImageTransformed(flattened, juce::AffineTransform::scale(1.0f / s));
    }
    else
    {
        g.drawImageTransformed(composite, juce::AffineTransform::scale(1.0f / s));
    }
    return true;
}

void CurveView::paintPulse(juce::Graphics& g)
{
    const float s = (1.0f - pulse) * 34.0f + 6.0f;
    const float a = pulse * 0.55f;
    const int alpha = a <= 0.0f ? 0 : (a >= 1.0f ? 255 : juce::roundToInt(a * 255.0f));
    g.setColour(withAlphaByte(Palette::accent, alpha));
    g.drawEllipse(plotLeft - s, plotTop - 0.35f * s, 2.0f * s, 0.7f * s, 1.4f);
}

void CurveView::paintPlayhead(juce::Graphics& g)
{
    const auto head = playheadPoint(playheadPhase(lastPhase));
    const float x = head.x, y = head.y;
    const float r = editMode ? 5.5f : 7.0f;

    g.setColour(withAlphaByte(Palette::accent, 64));
    g.fillEllipse(juce::Rectangle<float>(3.4f * r, 3.4f * r).withCentre(head));

    auto& drop = dropPath;
    drop.clear();
    drop.startNewSubPath(x, y - 1.9f * r);
    drop.cubicTo(x + 0.25f * r, y - 1.1f * r, x + r, y - 0.45f * r, x + r, y + 0.15f * r);
    drop.cubicTo(x + r, y + 0.75f * r, x + 0.5f * r, y + r, x, y + r);
    drop.cubicTo(x - 0.5f * r, y + r, x - r, y + 0.75f * r, x - r, y + 0.15f * r);
    drop.cubicTo(x - r, y - 0.45f * r, x - 0.25f * r, y - 1.1f * r, x, y - 1.9f * r);
    drop.closeSubPath();

    dropFill.apply(g, Palette::white, { 0.0f, y - 1.9f * r }, Palette::accent, { 0.0f, y + r }, false);
    g.fillPath(drop);

    g.setColour(withAlphaByte(Palette::white, 204));
    g.fillEllipse(x - 0.45f * r, y - 0.2f * r, 0.35f * r, 0.35f * r);
}

void CurveView::paint(juce::Graphics& g)
{
    if (pathsDirty)
        rebuildPaths();

    const float s = juce::jmax(1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());

    if (layerIsStale(gridLayer, gridLayerScale, gridLayerDirty, s))
        paintGridLayer(s);
    if (layerIsStale(overlayLayer, overlayLayerScale, overlayLayerDirty, s))
        paintOverlayLayer(s);

    if (!paintLayersAndLiquid(g))
    {
        g.setOpacity(1.0f);
        if (!g.getClipBounds().isEmpty())
            g.drawImageTransformed(gridLayer, juce::AffineTransform::scale(1.0f / gridLayerScale));

        paintLiquid(g);

        g.setOpacity(1.0f);
        g.drawImageTransformed(overlayLayer, juce::AffineTransform::scale(1.0f / overlayLayerScale));
    }

    if (pulse > 0.0f)
        paintPulse(g);

    paintPlayhead(g);
    drawnPlayheadArea = playheadArea();
}

void CurveView::resized()
{
    gridLayerDirty = true;
    pathsDirty = true;
}

//==============================================================================
bool CurveView::refreshFromProcessor()
{
    dropClosedGesture();

    const auto q = model.getParams();
    const int32_t grid = model.getGridDivisions();
    const int32_t version = model.readShapeVersion();

    if (q.curve != cachedCurve || q.custom != cachedCustom || std::abs(q.amount - cachedAmount) > paramThreshold
        || q.rate != cachedRate || std::abs(q.tension - cachedTension) > paramThreshold
        || std::abs(q.smooth - cachedSmooth) > paramThreshold || version != cachedShapeVersion)
    {
        cachedCurve = q.curve;
        cachedCustom = q.custom;
        cachedAmount = q.amount;
        cachedRate = q.rate;
        cachedTension = q.tension;
        cachedSmooth = q.smooth;
        cachedShapeVersion = version;
        pathsDirty = true;
    }

    if (grid != cachedGrid)
    {
        cachedGrid = grid;
        gridLayerDirty = true;
    }

    float phase = model.readDisplayPhase();
    float gain = model.readDisplayGain();
    const int32_t triggers = model.readTriggerCount();
    // The engine never publishes a non-finite value; should one arrive, it must not stick in
    // the smoothed level or reach a path.
    if (!std::isfinite(phase))
        phase = -1.0f;
    if (!std::isfinite(gain))
        gain = 1.0f;

    const bool pulseWasShown = pulse > 0.0f;
    if (triggers != lastTriggerCount)
    {
        lastTriggerCount = triggers;
        pulse = 1.0f;
    }

    if (pulse > pulseFloor)
        pulse *= pulseDecay;
    else
        pulse = 0.0f;

    smoothedLevel += (gain - smoothedLevel) * 0.5f;

    const bool moved = pathsDirty || gridLayerDirty || std::abs(phase - lastPhase) > 1e-5f
                       || std::abs(smoothedLevel - gain) > 0.002f || pulse > 0.0f || std::abs(gain - lastLevel) > 1e-5f;

    const bool pulseShown = pulse > 0.0f || pulseWasShown;
    lastPhase = phase;
    lastLevel = gain;

    if (moved)
    {
        if (pathsDirty || gridLayerDirty)
        {
            repaint();
            bodySurface = bandSurface = liquidSurface();
        }
        else
        {
            repaintMovedParts(pulseShown);
        }
        return true;
    }

    // Only the liquid's waves move with the clock.
    if (isMouseOver(false))
        repaintMovedParts(false);
    return false;
}

//==============================================================================
juce::Rectangle<int> CurveView::playheadArea() const noexcept
{
    // The glow reaches 1.7 R around the centre and the droplet's tip 1.9 R above it.
    const auto head = playheadPoint(playheadPhase(lastPhase));
    const float reach = 2.0f * (editMode ? 5.5f : 7.0f) + 2.0f;
    if (!std::isfinite(head.x) || !std::isfinite(head.y))
        return getLocalBounds();
    return juce::Rectangle<float>(2.0f * reach, 2.0f * reach).withCentre(head).getSmallestIntegerContainer();
}

float CurveView::liquidSurface() const noexcept
{
    const int H = getHeight();
    if (H <= 22)
        return (float) H;
    return (float) H - ((float) H - plotTop) * liquidLevel();
}

juce::Rectangle<int> CurveView::liquidRows(float top, float bottom) const noexcept
{
    // The liquid is drawn inside the view less 4 units on every side.
    const auto inside = getLocalBounds().reduced(4);
    const int y0 = (int) std::floor(top), y1 = (int) std::ceil(bottom);
    return inside.getIntersection({ inside.getX(), y0, inside.getWidth(), juce::jmax(0, y1 - y0) });
}

void CurveView::repaintMovedParts(bool pulseShown)
{
    // The playhead where it was last drawn and where it goes.
    if (!drawnPlayheadArea.isEmpty())
        repaint(drawnPlayheadArea);
    repaint(playheadArea());

    // The ring grows from the plot's top-left corner to at most 80 x 28 units.
    if (pulseShown)
        repaint(juce::Rectangle<float>(plotLeft - 42.0f, plotTop - 16.0f, 84.0f, 32.0f).getSmallestIntegerContainer());

    // The liquid's colours run from its surface to the bottom: when the surface moved, all of
    // it below the higher of the two surfaces changes. A move too small to change any colour by
    // a visible step (the gradient shifted by less than 1/256 of its height) repaints only the
    // waves, and is caught up once the moves add up.
    const float surface = liquidSurface();
    const float H = (float) getHeight();
    const float tolerance = juce::jmax(H - surface, 1.0f) / 256.0f;
    if (bodySurface < 0.0f || bandSurface < 0.0f || !(std::abs(surface - bodySurface) <= tolerance))
    {
        const float top =
            juce::jmin(surface, bodySurface < 0.0f ? 0.0f : bodySurface, bandSurface < 0.0f ? 0.0f : bandSurface);
        repaint(liquidRows(top - liquidBandMargin, H));
        bodySurface = surface;
    }
    else
    {
        repaint(liquidRows(bandSurface - liquidBandMargin, bandSurface + liquidBandMargin));
        repaint(liquidRows(surface - liquidBandMargin, surface + liquidBandMargin));
    }
    bandSurface = surface;
}

void CurveView::setEditMode(bool on)
{
    if (on == editMode)
        return;

    editMode = on;
    hoverKind = 0;
    hoverIndex = -1;
    setMouseCursor(on ? juce::MouseCursor::CrosshairCursor : juce::MouseCursor::NormalCursor);
    gridLayerDirty = true;
    pathsDirty = true;
    repaint();
}

void CurveView::setOverlayText(const juce::String& text)
{
    if (text == overlayText)
        return;

    overlayText = text;
    overlayLayerDirty = true;
    repaint();
}

//==============================================================================
void CurveView::commitShape(const Uvo::ShapeData& shape)
{
    model.setCustomShape(shape);
    pathsDirty = true;
    repaint();
}

bool CurveView::commitStep(const Uvo::ShapeData& shape)
{
    if (!gestureOpen || !model.updateShapeEdit(gestureId, shape))
    {
        dropClosedGesture();
        return false;
    }
    pathsDirty = true;
    repaint();
    return true;
}

void CurveView::stopDrag()
{
    dragging = false;
    dragKind = 0;
    dragIndex = -1;
    overlayLayerDirty = true;
    repaint();
}

void CurveView::dropClosedGesture()
{
    if (!gestureOpen || model.isShapeGestureOpen(gestureId))
        return;

    gestureOpen = false;
    stopDrag();
}

void CurveView::grab(int kind, int index, juce::Point<float> position)
{
    dragKind = kind;
    dragIndex = index;
    dragStartShape = model.readCustomShape().shape;
    dragging = true;
    dragStartPosition = position;
    dragStartCurvature = 0.0f;
    if (kind == 2 && index >= 0 && index < clampedPointCount(dragStartShape))
        dragStartCurvature = dragStartShape.points[(size_t) index].curvature;
    overlayLayerDirty = true;
    repaint();
}

void CurveView::openGesture()
{
    gestureId = model.beginShapeEdit();
    gestureOpen = true;
}

void CurveView::mouseMove(const juce::MouseEvent& e)
{
    if (editMode)
        updateHover(e.position);
}

void CurveView::updateHover(juce::Point<float> position)
{
    const auto hit = hitTestCurve(position);
    if (hit == getHover())
        return;

    hoverKind = hit.kind;
    hoverIndex = hit.index;
    setMouseCursor(hit.kind == 1   ? juce::MouseCursor::DraggingHandCursor
                   : hit.kind == 2 ? juce::MouseCursor::UpDownResizeCursor
                                   : juce::MouseCursor::CrosshairCursor);
    overlayLayerDirty = true;
    repaint();
}

void CurveView::mouseExit(const juce::MouseEvent&)
{
    if (hoverKind == 0)
        return;

    hoverKind = 0;
    hoverIndex = -1;
    overlayLayerDirty = true;
    repaint();
}

void CurveView::mouseDown(const juce::MouseEvent& e)
{
    if (!editMode)
        return;

    const bool noSnap = noSnapHeld(e);
    auto shape = model.readCustomShape().shape;
    const int n = clampedPointCount(shape);
    const auto hit = hitTestCurve(e.position);

    if (e.mods.isRightButtonDown())
    {
        if (hit.kind == 1 && hit.index > 0 && hit.index < n - 1)
        {
            removePoint(shape, hit.index);
            commitShape(shape);
        }
        return;
    }

    if (hit.kind == 1 || hit.kind == 2)
    {
        openGesture();
        grab(hit.kind, hit.index, e.position);
        return;
    }

    // The second press of a double click belongs to the double click, not to a new point. With
    // the grid on, the point that the first click added or nudged has snapped away from the
    // pointer, and another insertion here would stack a second point on top of it.
    if (e.getNumberOfClicks() > 1)
        return;

    const auto plot = plotArea();
    const juce::Rectangle<float> insertArea(plotLeft - insertMargin, plotTop - insertMargin,
                                            plot.getWidth() + 2.0f * insertMargin,
                                            plot.getHeight() + 2.0f * insertMargin);
    if (!insertArea.contains(e.position) || n >= Uvo::maxShapePoints || n < 1)
        return;

    const auto pos = fromScreen(e.position);
    const float x = juce::jlimit(firstInsertX, lastInsertX, snapX(pos.x, noSnap));
    const float y = snapY(pos.y, noSnap);

    int i = 1;
    while (i < n && !(shape.points[(size_t) i].x > x))
        ++i;

    for (int k = n; k > i; --k)
        shape.points[(size_t) k] = shape.points[(size_t) k - 1];
    shape.points[(size_t) i] = { x, y, shape.points[(size_t) i - 1].curvature };
    shape.numPoints = n + 1;

    openGesture();
    if (commitStep(shape))
        grab(1, i, e.position);
}

void CurveView::mouseDrag(const juce::MouseEvent& e)
{
    if (!dragging || !editMode || dragKind == 0)
        return;

    // Every step starts again from the curve as it was at the press.
    auto shape = dragStartShape;
    const int n = clampedPointCount(shape);
    const int index = dragIndex;
    const bool noSnap = noSnapHeld(e);

    if (dragKind == 1 && index >= 0 && index < n)
    {
        const auto pos = fromScreen(e.position);
        auto& point = shape.points[(size_t) index];

        if (index > 0 && index < n - 1)
        {
            const float x = snapX(pos.x, noSnap);
            const float previous = shape.points[(size_t) index - 1].x;
            const float next = shape.points[(size_t) index + 1].x;
            point.x = x < previous ? previous : juce::jmin(x, next);
        }
        point.y = snapY(pos.y, noSnap);
    }
    else if (dragKind == 2 && index >= 0 && index + 1 < n)
    {
        const auto& a = shape.points[(size_t) index];
        const auto& b = shape.points[(size_t) index + 1];
        const float sign = b.y < a.y ? -1.0f : 1.0f;
        const float c = (dragStartPosition.y - e.position.y) / pixelsPerCurvature * sign + dragStartCurvature;
        shape.points[(size_t) index].curvature = juce::jlimit(-1.0f, 1.0f, c);
    }
    else
    {
        return;
    }

    commitStep(shape);
}

void CurveView::mouseUp(const juce::MouseEvent& e)
{
    if (gestureOpen)
    {
        gestureOpen = false;
        model.endShapeEdit(gestureId);
    }

    stopDrag();

    // No move follows a release that leaves the pointer where it is: what lies under it may
    // have changed (a point deleted by a right press, a point dropped here).
    if (editMode)
        updateHover(e.position);
}

void CurveView::mouseDoubleClick(const juce::MouseEvent& e)
{
    // A right double click would act a second time on whatever came under the pointer after
    // the first right press deleted a point.
    if (!editMode || e.mods.isRightButtonDown())
        return;

    auto shape = model.readCustomShape().shape;
    const int n = clampedPointCount(shape);
    const auto hit = hitTestCurve(e.position);

    if (hit.kind == 1 && hit.index > 0 && hit.index < n - 1)
        removePoint(shape, hit.index);
    else if (hit.kind == 2 && hit.index >= 0 && hit.index + 1 < n)
        shape.points[(size_t) hit.index].curvature = 0.0f;
    else
        return;

    // Should the button still be down (the double click arriving before the release), the
    // edit belongs to the gesture that the second press opened, and the release closes it: the
    // whole double click is one undo step. The drag stops, so that it cannot start again from
    // the press-time curve and bring the deleted point back.
    if (gestureOpen)
    {
        if (!commitStep(shape))
            return;
        stopDrag();
    }
    else
    {
        commitShape(shape);
    }
    updateHover(e.position); // the deleted point or the straightened handle is no longer here
}
