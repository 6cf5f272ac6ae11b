// The custom curve's store: the current curve, undo and redo, drag gestures, and
// the rendering of the curve into the table that the audio thread plays.
// Message thread, except when a host saves or restores its state on another
// thread: storeLock serialises every change of the curve and its rendering
// with the saved state. The lock is released before a parameter is set, so
// that no host callback runs under it. The table reaches the audio thread
// through tableExchange.

#include "engine/UvoAudioProcessor.h"

#include "shapes/CurveSmoothing.h"
#include "shapes/CurveTables.h"
#include "shapes/ShapeData.h"

#include <cmath>

void UvoAudioProcessor::pushUndoEntry(const Uvo::ShapeData& shape)
{
    while (undoStack.size() >= undoCapacity)
        undoStack.erase(undoStack.begin());
    undoStack.push_back(shape);
}

void UvoAudioProcessor::setCustomShape(const Uvo::ShapeData& shape)
{
    auto copy = shape;
    Uvo::sanitiseShape(copy);

    {
        const juce::ScopedLock lock(storeLock);

        // Inside a gesture beginShapeEdit already saved the curve once for the whole drag.
        if (!shapeGestureOpen && !(copy == customShape))
        {
            pushUndoEntry(customShape);
            redoStack.clear();
        }

        customShape = copy;
        renderCustomTable();
    }
    setParameterByName("custom", 1.0f);
}

void UvoAudioProcessor::beginShapeEdit()
{
    const juce::ScopedLock lock(storeLock);
    if (shapeGestureOpen)
        return;

    shapeGestureOpen = true;

    // No entry is dropped yet: a gesture that changes nothing takes its entry
    // back in endShapeEdit, and must not cost the oldest step. Room for this
    // 101st entry is reserved.
    undoStack.push_back(customShape);
    redoStack.clear();
}

void UvoAudioProcessor::endShapeEdit()
{
    const juce::ScopedLock lock(storeLock);
    if (shapeGestureOpen && !undoStack.empty() && undoStack.back() == customShape)
        undoStack.pop_back(); // no net change: no undo step

    // The gesture's entry may have made 101; outside a gesture the cap is 100.
    while (undoStack.size() > undoCapacity)
        undoStack.erase(undoStack.begin());

    shapeGestureOpen = false;
}

bool UvoAudioProcessor::undoShape()
{
    {
        const juce::ScopedLock lock(storeLock);
        if (undoStack.empty())
            return false;

        redoStack.push_back(customShape);
        customShape = undoStack.back();
        undoStack.pop_back();

        renderCustomTable();
    }
    setParameterByName("custom", 1.0f);
    return true;
}

bool UvoAudioProcessor::redoShape()
{
    {
        const juce::ScopedLock lock(storeLock);
        if (redoStack.empty())
            return false;

        // Inside a gesture the stack may hold the gesture's extra entry (the
        // redo entry came from it); outside one the cap of 100 holds.
        if (shapeGestureOpen)
            undoStack.push_back(customShape);
        else
            pushUndoEntry(customShape);
        customShape = redoStack.back();
        redoStack.pop_back();

        renderCustomTable();
    }
    setParameterByName("custom", 1.0f);
    return true;
}

void UvoAudioProcessor::copyFactoryToCustom(int index) { setCustomShape(Uvo::factoryCurveAsShape(index)); }

void UvoAudioProcessor::setParameterByName(const juce::String& id, float value)
{
    auto* param = apvts.getParameter(id);
    if (param == nullptr || !std::isfinite(value))
        return;

    const auto& range = param->getNormalisableRange();
    const float normalised = range.convertTo0to1(range.snapToLegalValue(value));

    if (std::abs(param->getValue() - normalised) < 0.000001f)
        return;

    param->beginChangeGesture();
    param->setValueNotifyingHost(normalised);
    param->endChangeGesture();
}

void UvoAudioProcessor::renderCustomTable()
{
    const juce::ScopedLock lock(storeLock); // re-entrant: the store ops already hold it
    const auto& shape = customShape;
    // The stored curve is sanitised; the clamp only keeps a stray count in bounds.
    const int numPoints = juce::jlimit(0, Uvo::maxShapePoints, shape.numPoints);
    const auto point = [&shape](int i) -> const Uvo::ShapePoint& { return shape.points[(size_t) i]; };
    auto& table = customTable.table;
    int segment = 0; // the segment from point(segment) to point(segment + 1)

    for (int entry = 0; entry <= Uvo::curveTableLast; ++entry)
    {
        const float position = (float) entry * (1.0f / 8192.0f);
        float level = 1.0f;

        if (numPoints >= 2)
        {
            // Positions only grow, so the segment only moves forward. On a
            // vertical step (two points at one x) the later segment wins.
            while (segment + 2 < numPoints && position >= point(segment + 1).x)
                ++segment;

            if (entry == Uvo::curveTableLast)
            {
                level = point(numPoints - 1).y;
            }
            else
            {
                const auto& from = point(segment);
                const auto& to = point(segment + 1);
                const float width = to.x - from.x;
                float along = 1.0f;
                if (width > 0.0f)
                    along = juce::jlimit(0.0f, 1.0f, (position - from.x) / width);
                along = Uvo::curvatureWarp(along, from.curvature);
                level = from.y + (to.y - from.y) * along;
            }
        }

        // Written so that a NaN level reads as full volume (no dip).
        level = level >= 0.0f ? (level <= 1.0f ? level : 1.0f) : (level < 0.0f ? 0.0f : 1.0f);
        table[(size_t) entry] = 1.0f - level;
    }

    ++shapeVersion;
    customTable.version = shapeVersion;
    tableExchange.publish(customTable);
}

UvoAudioProcessor::CustomShapeCopy UvoAudioProcessor::readCustomShape() const
{
    const juce::ScopedLock lock(storeLock);
    return { customShape, shapeVersion };
}

int32_t UvoAudioProcessor::readShapeVersion() const
{
    const juce::ScopedLock lock(storeLock);
    return shapeVersion;
}

void UvoAudioProcessor::readCustomTable(VersionedTable& destination) const
{
    const juce::ScopedLock lock(storeLock);
    destination = customTable;
}

bool UvoAudioProcessor::canUndoShape() const
{
    const juce::ScopedLock lock(storeLock);
    return !undoStack.empty();
}

bool UvoAudioProcessor::canRedoShape() const
{
    const juce::ScopedLock lock(storeLock);
    return !redoStack.empty();
}

bool UvoAudioProcessor::isShapeGestureOpen() const
{
    const juce::ScopedLock lock(storeLock);
    return shapeGestureOpen;
}
