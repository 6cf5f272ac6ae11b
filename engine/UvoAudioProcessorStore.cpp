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
#include <limits>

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

        // A drag still open becomes its own step first: this change must
        // neither be swallowed by the drag's step nor overwritten by its next
        // update.
        closeShapeGesture();

        if (!(copy == customShape))
        {
            pushUndoEntry(customShape);
            redoStack.clear();
        }

        storeCustomShape(copy);
    }
    setParameterByName("custom", 1.0f);
}

int UvoAudioProcessor::beginShapeEdit()
{
    const juce::ScopedLock lock(storeLock);
    closeShapeGesture();

    shapeGestureOpen = true;
    shapeGesture = shapeGesture < std::numeric_limits<int>::max() ? shapeGesture + 1 : 1;

    // No entry is dropped yet: a gesture that changes nothing takes its entry
    // back when it closes, and must not cost the oldest step. Room for this
    // 101st entry is reserved.
    undoStack.push_back(customShape);
    redoStack.clear();
    return shapeGesture;
}

bool UvoAudioProcessor::updateShapeEdit(int gesture, const Uvo::ShapeData& shape)
{
    auto copy = shape;
    Uvo::sanitiseShape(copy);

    {
        const juce::ScopedLock lock(storeLock);
        if (!shapeGestureOpen || gesture != shapeGesture)
            return false;

        // beginShapeEdit saved the curve once for the whole gesture.
        storeCustomShape(copy);
    }
    setParameterByName("custom", 1.0f);
    return true;
}

void UvoAudioProcessor::endShapeEdit(int gesture)
{
    const juce::ScopedLock lock(storeLock);
    if (gesture == shapeGesture)
        closeShapeGesture();
}

void UvoAudioProcessor::endShapeEdit()
{
    const juce::ScopedLock lock(storeLock);
    closeShapeGesture();
}

void UvoAudioProcessor::closeShapeGesture()
{
    if (!shapeGestureOpen)
        return;

    if (!undoStack.empty() && undoStack.back() == customShape)
        undoStack.pop_back(); // no net change: no undo step

    // The gesture's entry may have made 101; outside a gesture the cap is 100.
    while (undoStack.size() > undoCapacity)
        undoStack.erase(undoStack.begin());

    shapeGestureOpen = false;
}

void UvoAudioProcessor::storeCustomShape(const Uvo::ShapeData& shape)
{
    customShape = shape;
    renderCustomTable();
}

bool UvoAudioProcessor::undoShape()
{
    {
        const juce::ScopedLock lock(storeLock);
        // An open drag is committed first, so that undo takes back the whole
        // drag, and brings back the curve from before it.
        closeShapeGesture();
        if (undoStack.empty())
            return false;

        redoStack.push_back(customShape);
        const auto previous = undoStack.back();
        undoStack.pop_back();
        storeCustomShape(previous);
    }
    setParameterByName("custom", 1.0f);
    return true;
}

bool UvoAudioProcessor::redoShape()
{
    {
        const juce::ScopedLock lock(storeLock);
        closeShapeGesture();
        if (redoStack.empty())
            return false;

        pushUndoEntry(customShape);
        const auto next = redoStack.back();
        redoStack.pop_back();
        storeCustomShape(next);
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

bool UvoAudioProcessor::isShapeGestureOpen(int gesture) const
{
    const juce::ScopedLock lock(storeLock);
    return shapeGestureOpen && gesture == shapeGesture;
}
