#pragma once

#include "engine/CurveTableExchange.h"
#include "engine/ParamSnapshot.h"
#include "shapes/ShapeData.h"

#include <cstdint>

namespace juce
{
class RangedAudioParameter;
}

// The plug-in's parameters, in the host's order.
enum class EditorParam : int32_t
{
    amount,
    curve,
    rate,
    trigger,
    nudge,
    threshold,
    custom,
    tension,
    smooth,
    band,
    crossover,
};

inline constexpr int numEditorParams = 11;

// Everything the editor sees of the plug-in: its parameters, what the engine
// plays, and the custom curve's store. The processor implements it; the editor
// holds one and touches nothing else, so its parts can also run against a small
// stand-in.
//
// Threads: the reads of the engine's display values are lock-free; the curve
// reads and the store operations take the store's lock and may be called from
// the message thread while a host saves or restores on another.
class EditorModel
{
public:
    virtual ~EditorModel() = default;

    //==========================================================================
    // Parameters

    // The parameter itself, for attachments and gestures; it lives as long as the model.
    virtual juce::RangedAudioParameter& parameter(EditorParam which) = 0;
    // One reading of the engine's parameters, in the engine's units.
    virtual ParamSnapshot getParams() const noexcept = 0;
    // A parameter's current value in its own units (choices as their index); a value that is
    // not finite reads as the parameter's default.
    virtual float parameterValue(EditorParam which) const noexcept = 0;
    // Sets a parameter to a value in its own units, as one host gesture; a value that is not
    // finite is ignored.
    virtual void setParameterValue(EditorParam which, float value) = 0;

    //==========================================================================
    // What the audio thread publishes

    virtual float readDisplayGain() const noexcept = 0;
    // Phase of the running curve, 0..1; negative while no curve runs.
    virtual float readDisplayPhase() const noexcept = 0;
    // Counts the curve's triggers; a change means a new trigger.
    virtual int32_t readTriggerCount() const noexcept = 0;
    // Whether the last block had a side-chain.
    virtual bool isSidechainActive() const noexcept = 0;
    // The tempo the engine runs at, in BPM: the last usable host tempo, else its default.
    virtual double engineTempo() const noexcept = 0;

    //==========================================================================
    // The curve editor's grid: 0 (none) to 32 divisions, saved with the state.

    virtual int32_t getGridDivisions() const noexcept = 0;
    virtual void setGridDivisions(int32_t divisions) = 0;

    //==========================================================================
    // The custom curve: read side

    struct CustomShapeCopy
    {
        Uvo::ShapeData shape;
        int32_t version = 0;
    };
    virtual CustomShapeCopy readCustomShape() const = 0;
    virtual int32_t readShapeVersion() const = 0;
    // Copies the last rendered table with its version.
    virtual void readCustomTable(VersionedTable& destination) const = 0;
    virtual bool canUndoShape() const = 0;
    virtual bool canRedoShape() const = 0;
    virtual bool isShapeGestureOpen() const = 0;
    // Whether the gesture `gesture` (an id from beginShapeEdit) is still the open one.
    virtual bool isShapeGestureOpen(int gesture) const = 0;

    //==========================================================================
    // The custom curve: store operations. Each change of the curve is one undo step and turns
    // the custom curve on.
    //
    // A drag is a gesture: beginShapeEdit opens it and returns its id, each drag step goes
    // through updateShapeEdit with that id, and endShapeEdit closes it; the whole gesture is one
    // undo step. Any other change of the curve first closes an open gesture, committing it as
    // its step; the drag's next updateShapeEdit is then refused, so the drag stops instead of
    // writing over that change.

    virtual void setCustomShape(const Uvo::ShapeData& shape) = 0;
    virtual int beginShapeEdit() = 0;
    // False, and nothing changes, when the gesture is no longer open.
    virtual bool updateShapeEdit(int gesture, const Uvo::ShapeData& shape) = 0;
    // Closes the gesture `gesture` if it is still open.
    virtual void endShapeEdit(int gesture) = 0;
    // Closes whatever gesture is open.
    virtual void endShapeEdit() = 0;
    virtual bool undoShape() = 0;
    virtual bool redoShape() = 0;
    // Copies factory curve `index` (fitted to points) into the custom curve.
    virtual void copyFactoryToCustom(int index) = 0;
};
