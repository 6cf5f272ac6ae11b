#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/CurveTableExchange.h"
#include "engine/EngineRules.h"
#include "engine/KickDetector.h"
#include "engine/ParamSnapshot.h"
#include "shapes/CurveTables.h"

#include <atomic>
#include <cstdint>
#include <limits>

// A value that moves linearly to its target over a fixed number of samples.
struct LinearRamp
{
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    int32_t samplesLeft = 0;

    // One sample: adds the step, and lands exactly on the target on the last one.
    void advance() noexcept
    {
        if (samplesLeft > 0)
        {
            current += step;
            if (--samplesLeft == 0)
                current = target;
        }
    }

    // Heads for a new target over the given number of samples, from wherever
    // the value is now.
    void startTowards(float newTarget, int32_t length) noexcept
    {
        target = newTarget;
        samplesLeft = length;
        step = (newTarget - current) / (float) length;
    }
};

// The host's transport as the engine uses it. Values the host does not give,
// and values that are not finite, are marked absent.
struct PumpTransport
{
    bool isPlaying = false;
    bool hasBpm = false;
    double bpm = EngineRules::defaultTempoBpm;
    bool hasPpq = false;
    double ppq = 0.0;
    bool hasBarStart = false;
    double barStart = 0.0;
    bool hasTimeSignature = false;
    int32_t numerator = 4;
    int32_t denominator = 4;

    static PumpTransport fromPositionInfo(const juce::AudioPlayHead::PositionInfo& info) noexcept;

    // Marks non-finite tempo, position and bar start as absent.
    void sanitise() noexcept;

    // A tempo the engine may follow (above 1 BPM).
    bool hasUsableTempo() const noexcept { return hasBpm && EngineRules::isUsableTempo(bpm); }
};

// Everything one audio block hands to the engine. The pointed-to data must stay
// valid until the block's last chunk has been processed.
struct PumpBlockInput
{
    ParamSnapshot params;
    const VersionedTable* customTable = nullptr; // the slot acquired for this block
    PumpTransport transport;
    const int32_t* noteOnOffsets = nullptr; // block positions, non-decreasing, in 0..n-1
    int32_t numNoteOns = 0;
    const float* sidechain[2] = { nullptr, nullptr };
    int32_t numSidechainChannels = 0; // 0, 1 or 2
};

// Per-sample gain engine: SYNC on the host grid (free running while the
// transport stops), MIDI and AUDIO one-shots with hold decay, curve smoothing,
// tension and amount ramps, and a 1 ms slew on the gain.
//
// Audio thread only, except the three atomics that the editor reads.
class PumpEngine
{
public:
    static constexpr int maxChunkSize = 1024;
    static constexpr int maxNoteOns = 512;
    static constexpr int64_t noStep = std::numeric_limits<int64_t>::min();

    PumpEngine() = default;
    PumpEngine(const PumpEngine&) = delete;
    PumpEngine& operator=(const PumpEngine&) = delete;

    void prepare(double newSampleRate) noexcept;

    // The rate a prepare uses: NaN, infinite, non-positive and absurd rates
    // (below 1 Hz, or from 1 GHz up) fall back to 48 kHz.
    static double usableSampleRate(double rate) noexcept { return rate >= 1.0 && rate < 1.0e9 ? rate : 48000.0; }

    // Starts a block of numSamples samples.
    void beginBlock(const PumpBlockInput& input, int numSamples) noexcept;

    // Computes the gains of samples start .. start + numSamples - 1 of the block
    // (numSamples at most maxChunkSize) into gains[0 .. numSamples - 1]. Chunks
    // must follow one another from the start of the block.
    void processChunk(int start, int numSamples, float* gains) noexcept;

    // A whole block at once: beginBlock, then every chunk, gains into
    // gainsOut[0 .. numSamples - 1].
    void process(const PumpBlockInput& input, int numSamples, float* gainsOut) noexcept;

    // The host bypasses the effect: the curve stops and the gain is 1. The
    // display phase keeps its value.
    void stop() noexcept;

    // Published for the editor (relaxed).
    std::atomic<float> displayGain { 1.0f };
    std::atomic<float> displayPhase { -1.0f };
    std::atomic<int32_t> triggerCount { 0 };

    double sampleRate = 48000.0;
    double tempoBpm = EngineRules::defaultTempoBpm;
    float maxGainStep = 1.0f / 48.0f;
    float holdDecay = 0.99f;
    float gain = 1.0f;
    float holdValue = 0.0f;
    double phase = -1.0;
    double freeRunPhase = 0.0;
    int64_t lastStepId = noStep;
    LinearRamp amountRamp { -1.0f, -1.0f, 0.0f, 0 };
    int32_t rampLength = 1440;
    LinearRamp tensionRamp {};
    const Uvo::CurveTable* lastSourceTable = nullptr;
    const Uvo::CurveTable* activeTable = nullptr;
    int32_t lastSourceVersion = 0;
    int32_t lastSmoothRadius = -1;
    Uvo::CurveTable smoothedTable {};
    Uvo::CurveTable scratchTable {};
    bool wasSyncPlaying = false;
    int32_t lastTriggerMode = -1;
    KickDetector detector;

    // ---- Side-chain detector ------------------------------------------------
    // prepareDetector runs from prepare() (prepare and reset the detector);
    // runDetector runs once per chunk, before the curve, steps the detector
    // once per sample in every mode with the mean of the side-chain channels
    // (0 without any) and writes the chunk-relative positions of the onsets it
    // detects into fireOffsets (returning their count). In AUDIO mode each
    // onset restarts the curve. After the chunk, detector state that a NaN or
    // infinite side-chain sample made non-finite is cleared.
    void prepareDetector(double rate) noexcept;
    int runDetector(const float* const* sidechain, int numChannels, int numSamples, float threshold,
                    int32_t* fireOffsets) noexcept;
    // -------------------------------------------------------------------------

private:
    void updateSourceTable(int curveIndex) noexcept;
    // The per-sample loops, one per way of moving the phase. Each computes the
    // depth, hands it to the gain stage (tension, amount) and slews the gain, in
    // one pass, so that the phase and the gain advance side by side.
    template <typename Stage> void renderSyncGrid(float* gains, int numSamples, Stage& stage) noexcept;
    template <typename Stage> void renderFreeRun(float* gains, int numSamples, double inc, Stage& stage) noexcept;
    template <typename Stage>
    void renderOneShot(float* gains, int numSamples, double inc, const int32_t* triggers, int numTriggers,
                       Stage& stage) noexcept;

    struct GridPoint
    {
        int64_t bar;
        int64_t step;
        double rem;
        bool operator==(const GridPoint& other) const noexcept { return bar == other.bar && step == other.step; }
    };
    double gridPosition(int sample) const noexcept;
    GridPoint gridPointAt(double pos) const noexcept;

    // Values of the current block.
    PumpBlockInput block;
    int blockSamples = 0;
    int nextNoteOn = 0;
    double beatsPerSample = 0.0;
    double quarterNotesPerBar = 4.0;

    // Values of the current chunk (SYNC grid).
    double chunkPpq = 0.0;
    double chunkQuarterNotesPerSample = 0.0;
    double chunkRate = 1.0;
    double chunkBar = 4.0;
    double chunkNudge = 0.0;
    double chunkBarStart = 0.0;
    int64_t chunkMaxStep = 0;
    int64_t chunkBarBase = 0;

    int32_t chunkTriggers[maxChunkSize] {};  // the chunk's note-ons
    int32_t detectorOnsets[maxChunkSize] {}; // the chunk's detected kicks
    float gridPhases[maxChunkSize] {};       // SYNC phases of the chunk, as the lookup takes them
};
