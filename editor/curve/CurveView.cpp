#include "editor/curve/CurveView.h"

#include "engine/CurveTableExchange.h"
#include "engine/EditorModel.h"

#include <cmath>

namespace
{
// Room around a wave surface for its amplitude and antialiasing.
constexpr float liquidBandMargin = CurvePainter::liquidWaveHeight + 2.0f;

bool noSnapHeld(const juce::MouseEvent& e) noexcept { return e.mods.isCtrlDown() || e.mods.isAltDown(); }
} // namespace

CurveView::CurveView(EditorModel& m) : model(m), customTableCopy(std::make_unique<VersionedTable>())
{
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
CurveEditModel CurveView::editModel() const noexcept { return { plot(), model.getGridDivisions() }; }

CurveView::Hit CurveView::hitTestCurve(juce::Point<float> position) const
{
    if (!editMode)
        return {};
    return editModel().hitTest(model.readCustomShape().shape, position);
}

//==============================================================================
void CurveView::rebuildPaths()
{
    const auto area = plot();
    if (display.showsCustomCurve())
        model.readCustomTable(*customTableCopy);
    display.computeValues(display.showsCustomCurve() ? &customTableCopy->table : nullptr, area);

    if (editMode)
        shownShape = model.readCustomShape().shape;
    painter.setCurve(display.values(), editMode ? &shownShape : nullptr, area);
    pathsDirty = false;
}

CurveScene CurveView::scene() const
{
    CurveScene s;
    s.width = getWidth();
    s.height = getHeight();
    s.plot = plot();
    s.editMode = editMode;
    s.gridDivisions = model.getGridDivisions();
    s.hover = hover;
    s.drag = getDrag();
    s.overlayText = overlayText;
    s.liquidLevel = display.liquidLevel(s.height, s.plot);
    s.pulse = display.pulse();
    s.playhead = display.playhead(s.plot);
    return s;
}

void CurveView::paint(juce::Graphics& g)
{
    if (pathsDirty)
        rebuildPaths();

    const bool covered = painter.paint(g, scene(), backdropProvider != nullptr ? backdropProvider() : Backdrop {});
    drawnPlayheadArea = playheadArea();

    // Opaque while it paints every pixel itself: the window then skips painting the panel under
    // it on every frame only to cover it. A paint that did not (another scale, no backdrop) makes
    // it see-through again at once, and repaints it whole.
    if (covered != isOpaque())
        setOpaque(covered && backdropProvider != nullptr);
}

void CurveView::resized()
{
    setOpaque(false); // until a paint at the new size covers every pixel
    painter.invalidateGrid();
    pathsDirty = true;
}

//==============================================================================
bool CurveView::refreshFromProcessor()
{
    dropClosedGesture();

    const bool curveChanged = display.takeSettings(model.getParams(), model.readShapeVersion());
    pathsDirty = pathsDirty || curveChanged;
    if (display.takeGrid(model.getGridDivisions()))
        painter.invalidateGrid();

    const auto tick = display.advance(model.readDisplayPhase(), model.readDisplayGain(), model.readTriggerCount(),
                                      pathsDirty || painter.isGridLayerDirty());
    const bool moved = tick.moved;
    const bool pulseShown = tick.pulseShown;

    if (moved)
    {
        if (pathsDirty || painter.isGridLayerDirty())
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
    const auto head = display.playhead(plot());
    if (!std::isfinite(head.x) || !std::isfinite(head.y))
        return getLocalBounds();
    return CurvePainter::playheadArea(head, editMode);
}

float CurveView::liquidSurface() const noexcept { return display.liquidSurface(getHeight(), plot()); }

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
    // waves, and is caught up once the moves add up. (Blending the frame on the tick and
    // repainting only the pixels that differ was measured in a real window: no cheaper, as the
    // rows must still be blended to be compared and each extra rectangle costs the window.)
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
    hover = {};
    setMouseCursor(on ? juce::MouseCursor::CrosshairCursor : juce::MouseCursor::NormalCursor);
    painter.invalidateGrid();
    pathsDirty = true;
    repaint();
}

void CurveView::setOverlayText(const juce::String& text)
{
    if (text == overlayText)
        return;

    overlayText = text;
    painter.invalidateOverlay();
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
    drag.target = {};
    painter.invalidateOverlay();
    repaint();
}

void CurveView::dropClosedGesture()
{
    if (!gestureOpen || model.isShapeGestureOpen(gestureId))
        return;

    gestureOpen = false;
    stopDrag();
}

void CurveView::grab(Hit target, juce::Point<float> position)
{
    drag = CurveDrag::grab(model.readCustomShape().shape, target, position);
    dragging = true;
    painter.invalidateOverlay();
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
    if (hit == hover)
        return;

    hover = hit;
    setMouseCursor(hit.kind == 1   ? juce::MouseCursor::DraggingHandCursor
                   : hit.kind == 2 ? juce::MouseCursor::UpDownResizeCursor
                                   : juce::MouseCursor::CrosshairCursor);
    painter.invalidateOverlay();
    repaint();
}

void CurveView::mouseExit(const juce::MouseEvent&)
{
    if (hover.kind == CurveHit::nothing)
        return;

    hover = {};
    painter.invalidateOverlay();
    repaint();
}

void CurveView::mouseDown(const juce::MouseEvent& e)
{
    if (!editMode)
        return;

    auto shape = model.readCustomShape().shape;
    const auto edit = editModel();
    const auto hit = edit.hitTest(shape, e.position);

    if (e.mods.isRightButtonDown())
    {
        if (hit.kind == CurveHit::point && CurveEditModel::deletePoint(shape, hit.index))
            commitShape(shape);
        return;
    }

    if (hit.kind != CurveHit::nothing)
    {
        openGesture();
        grab(hit, e.position);
        return;
    }

    // The second press of a double click belongs to the double click, not to a new point. With
    // the grid on, the point that the first click added or nudged has snapped away from the
    // pointer, and another insertion here would stack a second point on top of it.
    if (e.getNumberOfClicks() > 1)
        return;

    const int inserted = edit.insertPoint(shape, e.position, noSnapHeld(e));
    if (inserted < 0)
        return;

    openGesture();
    if (commitStep(shape))
        grab({ CurveHit::point, inserted }, e.position);
}

void CurveView::mouseDrag(const juce::MouseEvent& e)
{
    if (!dragging || !editMode)
        return;

    Uvo::ShapeData shape;
    if (editModel().dragTo(drag, e.position, noSnapHeld(e), shape))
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
    const auto hit = editModel().hitTest(shape, e.position);
    const bool changed = hit.kind == CurveHit::point    ? CurveEditModel::deletePoint(shape, hit.index)
                         : hit.kind == CurveHit::handle ? CurveEditModel::straighten(shape, hit.index)
                                                        : false;
    if (!changed)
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
