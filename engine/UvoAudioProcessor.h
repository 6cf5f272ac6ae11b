#pragma once

#include "engine/BandSplitter.h"
#include "engine/CurveTableExchange.h"
#include "engine/EditorModel.h"
#include "engine/ParamSnapshot.h"
#include "engine/Parameters.h"
#include "engine/PumpEngine.h"
#include "shapes/ShapeData.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <vector>

class UvoAudioProcessor : public juce::AudioProcessor, public EditorModel
{
public:
    UvoAudioProcessor();
    ~UvoAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // One reading of the first nine parameters; allocates nothing, locks nothing.
    ParamSnapshot getParams() const noexcept override;

    // The editor's view of the parameters (see EditorModel).
    juce::RangedAudioParameter& parameter(EditorParam which) override;
    float parameterValue(EditorParam which) const noexcept override;
    void setParameterValue(EditorParam which, float value) override;

    // Custom-curve store (message thread, or a host's thread while it saves
    // or restores). Every change of the curve renders it into the table the
    // audio thread plays, under a new version.
    //
    // A drag is a gesture: beginShapeEdit opens it and returns its id, each
    // drag step goes through updateShapeEdit with that id, and endShapeEdit
    // closes it. The whole gesture is one undo step (none when it ends on the
    // curve it started from). Any other change of the curve (setCustomShape,
    // undo, redo, a factory copy, a restore, another beginShapeEdit) first
    // closes an open gesture, committing it as its step; the drag's next
    // updateShapeEdit is then refused, so the drag stops instead of writing
    // over that change.
    void setCustomShape(const Uvo::ShapeData& shape) override;
    int beginShapeEdit() override;
    // Stores a drag step of the gesture `gesture`. False, and nothing
    // changes, when that gesture is no longer open.
    bool updateShapeEdit(int gesture, const Uvo::ShapeData& shape) override;
    // Closes the gesture `gesture` if it is still open; a gesture closed by
    // another operation stays as that operation committed it.
    void endShapeEdit(int gesture) override;
    // Closes whatever gesture is open.
    void endShapeEdit() override;
    bool undoShape() override;
    bool redoShape() override;
    void copyFactoryToCustom(int index) override;
    void setParameterByName(const juce::String& id, float value);

    // The store's read side, for the editor and any thread that is not the
    // audio thread. Each call takes storeLock, so it never sees a curve half
    // way through a change made by a restore on a host thread.
    CustomShapeCopy readCustomShape() const override;
    int32_t readShapeVersion() const override;
    // Copies the last rendered table with its version; the editor draws this
    // copy, never a slot of the exchange.
    void readCustomTable(VersionedTable& destination) const override;
    bool canUndoShape() const override;
    bool canRedoShape() const override;
    bool isShapeGestureOpen() const override;
    bool isShapeGestureOpen(int gesture) const override;

    // What the audio thread publishes for the editor: relaxed loads, no lock.
    float readDisplayGain() const noexcept override { return engine.displayGain.load(std::memory_order_relaxed); }
    float readDisplayPhase() const noexcept override { return engine.displayPhase.load(std::memory_order_relaxed); }
    int32_t readTriggerCount() const noexcept override { return engine.triggerCount.load(std::memory_order_relaxed); }
    bool isSidechainActive() const noexcept override { return sidechainActive.load(std::memory_order_relaxed); }
    double engineTempo() const noexcept override;

    int32_t getGridDivisions() const noexcept override { return gridDivisions.load(std::memory_order_relaxed); }
    void setGridDivisions(int32_t divisions) override;

    // Undo keeps this many steps.
    static constexpr size_t undoCapacity = 100;

    juce::AudioProcessorValueTreeState apvts;

    // Set by the audio thread for the editor: whether the last block had a
    // side-chain, and the last usable host tempo.
    std::atomic<bool> sidechainActive { false };
    std::atomic<double> lastHostBpm { 120.0 };

    // The curve editor's grid; saved and restored with the state, possibly off
    // the message thread. Relaxed loads and stores: it stands alone.
    std::atomic<int32_t> gridDivisions { 8 };

private:
    static constexpr int chunkLength = PumpEngine::maxChunkSize;
    static constexpr int noteOnCapacity = PumpEngine::maxNoteOns;

    void clearSurplusOutputChannels(juce::AudioBuffer<float>& buffer) const noexcept;
    int collectNoteOns(const juce::MidiBuffer& midi, int numSamples) noexcept;
    void applyPlainGains(juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept;
    void applyBandPath(juce::AudioBuffer<float>& buffer, int start, int numSamples, float crossoverTarget) noexcept;

    // Renders the current curve into customTable under a new version and hands
    // the table to the audio thread. Takes storeLock.
    void renderCustomTable();
    void pushUndoEntry(const Uvo::ShapeData& shape);
    // Closes an open gesture as endShapeEdit does. Called with storeLock held.
    void closeShapeGesture();
    // Stores a curve, renders it and hands it to the audio thread. Called with
    // storeLock held.
    void storeCustomShape(const Uvo::ShapeData& shape);

    PumpEngine engine;
    BandSplitter splitter;

    float gainBuffer[chunkLength] {};
    int32_t noteOnOffsets[noteOnCapacity] {};

    double sampleRate = 48000.0;

    // Serialises every change of the custom curve (the store operations, the
    // curve and grid steps of the saved state, renderCustomTable) whatever the
    // thread: hosts may save or restore off the message thread. Never taken
    // by the audio thread, and never held while calling into the host.
    juce::CriticalSection storeLock;

    // Held for the whole of getStateInformation and setStateInformation, so
    // that concurrent saves and restores never interleave. Taken before
    // storeLock, never by the store operations (no lock-order inversion with
    // the message thread) and never by the audio thread.
    juce::CriticalSection stateLock;

    Uvo::ShapeData customShape;
    VersionedTable customTable;
    CurveTableExchange tableExchange;
    int32_t shapeVersion = 1;
    std::vector<Uvo::ShapeData> undoStack;
    std::vector<Uvo::ShapeData> redoStack;
    bool shapeGestureOpen = false;
    // Id of the last gesture opened; the open gesture's id while one is open.
    int shapeGesture = 0;

    std::atomic<float>* amountParam = nullptr;
    std::atomic<float>* curveParam = nullptr;
    std::atomic<float>* rateParam = nullptr;
    std::atomic<float>* triggerParam = nullptr;
    std::atomic<float>* nudgeParam = nullptr;
    std::atomic<float>* thresholdParam = nullptr;
    std::atomic<float>* customParam = nullptr;
    std::atomic<float>* tensionParam = nullptr;
    std::atomic<float>* smoothParam = nullptr;
    std::atomic<float>* bandParam = nullptr;
    std::atomic<float>* crossoverParam = nullptr;

    // The same eleven in EditorParam order, with each parameter's default in its own units.
    juce::RangedAudioParameter* parameterObjects[numEditorParams] {};
    std::atomic<float>* rawValues[numEditorParams] {};
    float defaultValues[numEditorParams] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UvoAudioProcessor)
};
