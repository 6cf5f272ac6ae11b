// A small stand-in for the processor, for tests of editor parts: the values it reports are
// set by the test, the store operations are counted, and the curve store keeps a plain
// shape, version, table and undo list.
#pragma once

#include "engine/EditorModel.h"
#include "shapes/ShapeData.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

// Implements EditorModel for editor tests: reported values come from public fields the test sets,
// counters record table reads, shape writes and gesture begins and ends, and the custom curve
// lives in a shape, a version, a table and undo and redo stacks. setCustomShape, beginShapeEdit,
// undoShape and redoShape each close any open gesture before acting. Each shape change made
// through the model's methods passes through store, which raises the version, refills the table
// and turns custom on. step moves shapes between the two stacks around that same path.
class FakeEditorModel : public EditorModel
{
public:
    FakeEditorModel()
    {
        // Free-standing parameters, with the plug-in's ranges in spirit; only attachments use them.
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            // Ids follow the array index, so slot 3 is named "p3".
            const auto id = "p" + juce::String((int) i);
            parameters[i] = std::make_unique<juce::AudioParameterFloat>(
                juce::ParameterID { id, 1 }, id, juce::NormalisableRange<float>(0.0f, 100.0f), 0.0f);
        }
        // Gives the table the shape's starting version of 1, so both begin on the same version.
        table.version = version;
    }

    // What the test sets.
    ParamSnapshot params;
    float band = 0.0f;
    float crossoverHz = 150.0f;
    float displayGain = 1.0f;
    float displayPhase = -1.0f;
    int32_t triggerCount = 0;
    bool sidechain = false;
    double tempo = 120.0;
    int32_t grid = 8;

    // What the editor did.
    struct Counts
    {
        int tableReads = 0;
        int shapeWrites = 0;
        int gestureBegins = 0;
        int gestureEnds = 0;
    };
    // Mutable so const reads such as readCustomTable can still count.
    mutable Counts counts;

    juce::RangedAudioParameter& parameter(EditorParam which) override { return *parameters[(size_t) which]; }
    ParamSnapshot getParams() const noexcept override { return params; }

    float parameterValue(EditorParam which) const noexcept override
    {
        switch (which)
        {
        case EditorParam::amount:
            // Amount, tension and smooth are reported times 100, so an amount of 0.25 reads as 25.
            // Band and crossover come from their own fields rather than params.
            return params.amount * 100.0f;
        case EditorParam::curve:
            return (float) params.curve;
        case EditorParam::rate:
            return (float) params.rate;
        case EditorParam::trigger:
            return (float) params.trigger;
        case EditorParam::nudge:
            return params.nudgeMs;
        case EditorParam::threshold:
            return params.thresholdDb;
        case EditorParam::custom:
            return params.custom ? 1.0f : 0.0f;
        case EditorParam::tension:
            return params.tension * 100.0f;
        case EditorParam::smooth:
            return params.smooth * 100.0f;
        case EditorParam::band:
            return band;
        case EditorParam::crossover:
            return crossoverHz;
        }
        // Reached only for an enum value no case covers.
        return 0.0f;
    }

    void setParameterValue(EditorParam which, float value) override
    {
        // Only curve and custom are written back; every other parameter ignores the call. Curve
        // truncates, so 2.7 becomes 2, and custom turns on only above 0.5.
        if (which == EditorParam::curve)
            params.curve = (int32_t) value;
        else if (which == EditorParam::custom)
            params.custom = value > 0.5f;
    }

    float readDisplayGain() const noexcept override { return displayGain; }
    float readDisplayPhase() const noexcept override { return displayPhase; }
    int32_t readTriggerCount() const noexcept override { return triggerCount; }
    bool isSidechainActive() const noexcept override { return sidechain; }
    double engineTempo() const noexcept override { return tempo; }

    int32_t getGridDivisions() const noexcept override { return grid; }
    void setGridDivisions(int32_t divisions) override { grid = divisions; }

    CustomShapeCopy readCustomShape() const override { return { shape, version }; }
    int32_t readShapeVersion() const override { return version; }
    void readCustomTable(VersionedTable& destination) const override
    {
        // Counts every read, even though the method is const.
        ++counts.tableReads;
        destination = table;
    }
    bool canUndoShape() const override { return !undo.empty(); }
    bool canRedoShape() const override { return !redo.empty(); }
    bool isShapeGestureOpen() const override { return gestureOpen; }
    // Matches only the current id, so an id from an earlier gesture is refused.
    bool isShapeGestureOpen(int gesture) const override { return gestureOpen && gesture == gestureId; }

    // A plain store: any change but a drag step closes an open gesture first.
    void setCustomShape(const Uvo::ShapeData& newShape) override
    {
        closeGesture();
        ++counts.shapeWrites;
        // The old shape is saved for undo, and redo is dropped because a new change starts a new
        // branch.
        undo.push_back(shape);
        redo.clear();
        store(newShape);
    }
    int beginShapeEdit() override
    {
        closeGesture();
        ++counts.gestureBegins;
        gestureOpen = true;
        // The undo snapshot is taken once, when the gesture begins, and updates add none, so one
        // undo reverts a whole drag.
        undo.push_back(shape);
        // Ids start at 1 and only grow.
        return ++gestureId;
    }
    bool updateShapeEdit(int gesture, const Uvo::ShapeData& newShape) override
    {
        // A closed or stale gesture id leaves the shape untouched and returns false.
        if (!isShapeGestureOpen(gesture))
            return false;
        ++counts.shapeWrites;
        redo.clear();
        store(newShape);
        return true;
    }
    void endShapeEdit(int gesture) override
    {
        // A mismatched id does nothing, while the plain overload below counts an end even when no
        // gesture is open.
        if (isShapeGestureOpen(gesture))
            endShapeEdit();
    }
    void endShapeEdit() override
    {
        ++counts.gestureEnds;
        gestureOpen = false;
    }
    bool undoShape() override
    {
        closeGesture();
        return step(undo, redo);
    }
    bool redoShape() override
    {
        closeGesture();
        return step(redo, undo);
    }
    void closeGesture()
    {
        if (gestureOpen)
            endShapeEdit();
    }
    // The factory curve is not fitted here: the copy is recorded and stands as the default curve.
    void copyFactoryToCustom(int index) override
    {
        lastFactoryCopy = index;
        setCustomShape(Uvo::defaultShape());
    }

    // Changes the curve as a restore would: no undo step, a new version, a table filled
    // with `depth`.
    void store(const Uvo::ShapeData& newShape, float depth = 0.5f)
    {
        // With the default depth, the table reads as all 0.5 after any write. The first store
        // moves the version from 1 to 2.
        shape = newShape;
        ++version;
        table.table.fill(depth);
        table.version = version;
        params.custom = true;
    }

    Uvo::ShapeData shape = Uvo::defaultShape();
    int32_t version = 1;
    VersionedTable table;
    std::vector<Uvo::ShapeData> undo, redo;
    bool gestureOpen = false;
    int gestureId = 0;
    int lastFactoryCopy = -1;

private:
    // The current shape goes onto the other stack before the top of this one is restored, and
    // store gives the restored shape a new version, not its old one. For example, an undo after
    // one setCustomShape puts the new shape on redo and brings back the old one.
    bool step(std::vector<Uvo::ShapeData>& from, std::vector<Uvo::ShapeData>& to)
    {
        if (from.empty())
            return false;
        to.push_back(shape);
        store(from.back());
        from.pop_back();
        return true;
    }

    // One parameter per EditorParam, indexed by the enum's value.
    std::array<std::unique_ptr<juce::RangedAudioParameter>, numEditorParams> parameters;
};
