#include "engine/UvoAudioProcessor.h"

#include "engine/EngineRules.h"
#include "shapes/SafeXml.h"
#include "shapes/ShapeData.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Saved state: the parameter tree "UVO" with one PARAM child per parameter,
// then a SHAPE child (the custom curve as points text) and an EDITOR child
// (the curve editor's grid), wrapped in JUCE's binary XML frame
// ("VC2!", 32-bit length, one-line XML, zero byte).

namespace
{
const juce::Identifier stateType { "UVO" };
const juce::Identifier shapeType { "SHAPE" };
const juce::Identifier editorType { "EDITOR" };
const juce::Identifier paramType { "PARAM" };
const juce::Identifier pointsProperty { "points" };
const juce::Identifier gridProperty { "grid" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

constexpr int defaultGrid = 8;
constexpr int maxGrid = EngineRules::maxGridDivisions;

// Far more elements than any state we write (the root, one PARAM per
// parameter, SHAPE and EDITOR), yet few enough that the XML reader's recursion
// stays shallow on a host thread with a small stack.
constexpr int maxXmlElements = 256;

int layoutRank(const juce::ValueTree& param)
{
    const auto id = param.getProperty(idProperty).toString();
    for (int i = 0; i < ParamIds::count; ++i)
        if (id == ParamIds::all[i])
            return i;
    return ParamIds::count;
}

// The parameter tree keeps its PARAM children in the order of its own lookup
// table (alphabetical by id). The saved state lists them in layout order; a
// PARAM child of another id keeps its place after them, and every other child
// keeps its slot.
void putParametersInLayoutOrder(juce::ValueTree& state)
{
    std::vector<int> slots;
    std::vector<juce::ValueTree> params;
    for (int i = 0; i < state.getNumChildren(); ++i)
    {
        if (state.getChild(i).hasType(paramType))
        {
            slots.push_back(i);
            params.push_back(state.getChild(i));
        }
    }

    std::stable_sort(params.begin(), params.end(),
                     [](const juce::ValueTree& a, const juce::ValueTree& b) { return layoutRank(a) < layoutRank(b); });

    for (auto i = slots.size(); i-- > 0;)
        state.removeChild(slots[i], nullptr);
    for (size_t k = 0; k < slots.size(); ++k)
        state.addChild(params[k], slots[k], nullptr);
}

// The parameter tree writes a value into a PARAM child only when the parameter
// has changed since that child was bound to it, so a child that a restore
// brought without a usable value (or that the tree added for a missing
// parameter) would be saved without one. Every parameter's current value goes
// into the PARAM child it reads from: the last one with its id.
void writeEveryParameterValue(juce::ValueTree& state, const juce::AudioProcessorValueTreeState& apvts)
{
    for (int i = 0; i < ParamIds::count; ++i)
    {
        const auto* raw = apvts.getRawParameterValue(ParamIds::all[i]);
        if (raw == nullptr)
            continue;
        for (int c = state.getNumChildren(); --c >= 0;)
        {
            auto child = state.getChild(c);
            if (child.hasType(paramType) && child.getProperty(idProperty).toString() == ParamIds::all[i])
            {
                child.setProperty(valueProperty, (double) raw->load(), nullptr);
                break;
            }
        }
    }
}

// The grid arrives as text. It is read as a number (so "1e3" is a thousand,
// not one) and brought into a small range before it becomes an integer, since
// converting a value out of int's range is undefined. Text that is not a
// finite number gives 0.
int gridFromProperty(const juce::var& value)
{
    if (value.isVoid())
        return defaultGrid;

    const double d = value.isString() ? value.toString().getDoubleValue() : (double) value;
    if (!std::isfinite(d))
        return 0;

    const auto grid = (int) juce::jlimit(-1.0, (double) maxGrid + 1.0, d);
    return juce::jlimit(0, maxGrid, grid);
}

// PARAM values arrive as text. A value that is not a finite number would
// reach the host and the engine as NaN: drop it, so that the parameter takes
// its default as with a PARAM child that carries no value. Every other value
// is stored as the float the parameter will read, so that the tree saves
// back what the parameters hold.
void tidyParameterValues(juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        if (!child.hasType(paramType) || !child.hasProperty(valueProperty))
            continue;

        const auto& v = child.getProperty(valueProperty);
        const double d = v.isString() ? v.toString().getDoubleValue() : (double) v;
        if (!std::isfinite(d) || !std::isfinite((float) d))
            child.removeProperty(valueProperty, nullptr);
        else
            child.setProperty(valueProperty, (double) (float) d, nullptr);
    }
}
} // namespace

void UvoAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    // One whole save or restore at a time, so that a save never mixes one
    // restore's parameters with another's curve.
    const juce::ScopedLock stateScope(stateLock);

    auto state = apvts.copyState();

    // A restored tree keeps the SHAPE and EDITOR children it came with (any
    // number of them); drop them all so that the fresh ones are the only ones.
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        const auto child = state.getChild(i);
        if (child.hasType(shapeType) || child.hasType(editorType))
            state.removeChild(i, nullptr);
    }

    putParametersInLayoutOrder(state);
    writeEveryParameterValue(state, apvts);

    juce::String points;
    int grid = 0;
    {
        const juce::ScopedLock lock(storeLock);
        points = Uvo::shapeToString(customShape);
        grid = gridDivisions.load(std::memory_order_relaxed);
    }

    juce::ValueTree shape(shapeType);
    shape.setProperty(pointsProperty, points, nullptr);
    state.appendChild(shape, nullptr);

    juce::ValueTree editor(editorType);
    editor.setProperty(gridProperty, grid, nullptr);
    state.appendChild(editor, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void UvoAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return;

    const juce::ScopedLock stateScope(stateLock);

    // The frame itself is checked by getXmlFromBinary; the text it would parse
    // is checked first, so that the reader only ever sees well-formed UTF-8
    // with complete references and no more elements than a state can hold.
    const auto* bytes = static_cast<const char*>(data);
    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt(bytes + 4);
    if (declaredLength > 0)
    {
        const int textBytes = juce::jmin(sizeInBytes - 8, declaredLength);
        if (!Uvo::isSafeXmlText(bytes + 8, textBytes, maxXmlElements))
            return;
    }

    const auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr)
        return;

    if (!xml->getTagName().equalsIgnoreCase(stateType.toString()) || Uvo::hasDuplicateAttributes(*xml))
        return;

    // Build the whole restore before touching anything. A root written in
    // another letter case keeps the tree's own type, so later saves and
    // lookups see "UVO". Text content has no place in a value tree and is
    // ignored.
    Uvo::removeTextContent(*xml);
    auto restored = juce::ValueTree::fromXml(*xml);
    if (!restored.isValid())
        return;
    if (restored.getType() != stateType)
    {
        juce::ValueTree renamed(stateType);
        renamed.copyPropertiesAndChildrenFrom(restored, nullptr);
        restored = renamed;
    }
    tidyParameterValues(restored);

    auto shape = Uvo::defaultShape();
    const auto shapeChild = restored.getChildWithName(shapeType);
    if (shapeChild.isValid())
    {
        auto parsed = Uvo::defaultShape();
        if (Uvo::shapeFromString(shapeChild.getProperty(pointsProperty).toString(), parsed))
            shape = parsed;
    }

    const auto editorChild = restored.getChildWithName(editorType);

    apvts.replaceState(restored);

    const juce::ScopedLock lock(storeLock);
    // A drag open in the editor ends here: its next step must not write over
    // the restored curve.
    closeShapeGesture();
    customShape = shape;
    undoStack.clear();
    redoStack.clear();
    renderCustomTable();

    if (editorChild.isValid())
        gridDivisions.store(gridFromProperty(editorChild.getProperty(gridProperty)), std::memory_order_relaxed);
}
