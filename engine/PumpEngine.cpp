#include "engine/PumpEngine.h"

#include "engine/EngineRules.h"
#include "shapes/CurveSmoothing.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double syncPositionOffset = 1e-7;
constexpr double stepCountMargin = 1e-9;
constexpr double phaseCeiling = 0.999999;
constexpr int64_t stepIdFactor = 4096;
constexpr float holdFloor = 1e-6f;
constexpr float tensionThreshold = 1e-6f;
constexpr float rampRestartThreshold = 1e-7f;

// Positions whose bar number reaches this size are not used: the step id
// (bar * 4096 + step, in 64 bits) must never overflow, and doubles this large
// no longer resolve a sample anyway.
constexpr double largestBarNumber = 1125899906842624.0; // 2^50

// floor() for values whose magnitude is known to be below 2^62.
inline int64_t floorToInt64(double v) noexcept
{
    auto i = (int64_t) v;
    if ((double) i > v)
        --i;
    return i;
}

// Nearest integer, halves away from zero, for values below 2^62 in magnitude.
inline int64_t roundToInt64(double v) noexcept { return (int64_t) std::round(v); }

inline bool isFinite(double v) noexcept { return std::isfinite(v); }

// True when every detector input of the chunk (the mean of the channels, as the
// detector is fed) is zero. No side-chain feeds zeros.
inline bool isSilentInput(const float* const* sidechain, int numChannels, int numSamples) noexcept
{
    bool silent = true;
    if (numChannels >= 2)
    {
        const float* a = sidechain[0];
        const float* b = sidechain[1];
        for (int i = 0; i < numSamples; ++i)
            silent &= (a[i] + b[i]) * 0.5f == 0.0f;
    }
    else if (numChannels == 1)
    {
        const float* a = sidechain[0];
        for (int i = 0; i < numSamples; ++i)
            silent &= a[i] == 0.0f;
    }
    return silent;
}

// The gain moves toward its target by at most maxStep per sample and stays
// within 0..1: clamp(gain + clamp(target - gain, -maxStep, maxStep), 0, 1).
//
// The gain carries the loop's dependency chain, so the outer clamp is moved off
// it, with the same results: the gain is always in [0, 1], and for a target in
// [0, 1] the step lands between the gain and the target (the rounding of the
// sum cannot leave [0, 1]), so the outer clamp never acts; for a target beyond
// 0 or 1 (an ulp of overshoot from smoothing or interpolation), clamping the
// target first gives the same gain as clamping the sum, provided a full step
// is at most 0.5 (sample rates from 2 kHz up; below that the clamp stays).
inline float slewGain(float gain, float target, float maxStep) noexcept
{
    if (maxStep > 0.5f)
        return juce::jlimit(0.0f, 1.0f, gain + juce::jlimit(-maxStep, maxStep, target - gain));

    const float t = target > 0.0f ? (target < 1.0f ? target : 1.0f) : 0.0f;
    return gain + juce::jlimit(-maxStep, maxStep, t - gain);
}

// Gain stages: from a depth to the target gain.
struct PlainStage // no tension, amount at rest
{
    float amount;
    float operator()(float depth) const noexcept { return 1.0f - depth * amount; }
};

struct BentStage // tension and amount at rest
{
    float amount, bendFactor;
    float operator()(float depth) const noexcept
    {
        return 1.0f - Uvo::tensionWarpWithFactor(depth, bendFactor) * amount;
    }
};

struct RampingStage // a ramp runs: one ramp step per sample
{
    LinearRamp& tension;
    LinearRamp& amount;
    float bendFactor;

    float operator()(float depth) noexcept
    {
        if (tension.samplesLeft > 0)
        {
            tension.advance();
            bendFactor = Uvo::tensionFactor(tension.current);
        }
        if (tension.samplesLeft > 0 || tension.current > tensionThreshold || tension.current < -tensionThreshold)
            depth = Uvo::tensionWarpWithFactor(depth, bendFactor);
        amount.advance();
        return 1.0f - depth * amount.current;
    }
};
} // namespace

//==============================================================================
PumpTransport PumpTransport::fromPositionInfo(const juce::AudioPlayHead::PositionInfo& info) noexcept
{
    PumpTransport t;
    t.isPlaying = info.getIsPlaying();

    if (auto bpm = info.getBpm())
    {
        t.hasBpm = true;
        t.bpm = *bpm;
    }

    if (auto ppq = info.getPpqPosition())
    {
        t.hasPpq = true;
        t.ppq = *ppq;
    }

    if (auto bar = info.getPpqPositionOfLastBarStart())
    {
        t.hasBarStart = true;
        t.barStart = *bar;
    }

    if (auto sig = info.getTimeSignature())
    {
        t.hasTimeSignature = true;
        t.numerator = sig->numerator;
        t.denominator = sig->denominator;
    }

    t.sanitise();
    return t;
}

void PumpTransport::sanitise() noexcept
{
    if (!hasBpm || !isFinite(bpm))
    {
        hasBpm = false;
        bpm = EngineRules::defaultTempoBpm;
    }

    if (!hasPpq || !isFinite(ppq))
    {
        hasPpq = false;
        ppq = 0.0;
    }

    if (!hasBarStart || !isFinite(barStart))
    {
        hasBarStart = false;
        barStart = 0.0;
    }
}

//==============================================================================
void PumpEngine::prepare(double newSampleRate) noexcept
{
    sampleRate = usableSampleRate(newSampleRate);
    maxGainStep = (float) (1.0 / (sampleRate * 0.001));
    holdDecay = (float) std::exp(-1.0 / (sampleRate * 0.015));
    rampLength = std::max(1, (int) std::round(sampleRate * 0.03));

    prepareDetector(sampleRate);
    Uvo::getFactoryCurves();

    phase = -1.0;
    lastStepId = noStep;
    gain = 1.0f;
    holdValue = 0.0f;
    freeRunPhase = 0.0;
    amountRamp = { -1.0f, -1.0f, 0.0f, 0 };
    tensionRamp = { 0.0f, 0.0f, 0.0f, 0 };
    lastSourceTable = nullptr;
    lastSmoothRadius = -1;
    wasSyncPlaying = false;
    lastTriggerMode = -1;
}

void PumpEngine::stop() noexcept
{
    phase = -1.0;
    lastStepId = noStep;
    gain = 1.0f;
    holdValue = 0.0f;
    displayGain.store(1.0f, std::memory_order_relaxed);
}

//==============================================================================
void PumpEngine::prepareDetector(double rate) noexcept
{
    detector.prepare(rate);
    detector.reset();
}

int PumpEngine::runDetector(const float* const* sidechain, int numChannels, int numSamples, float threshold,
                            int32_t* fireOffsets) noexcept
{
    int count = 0;

    // Once the detector is at rest, zeros only move its counters: a chunk whose
    // detector input is all zeros (no side-chain, or a silent one) is counted
    // instead of filtered. The threshold must be above 0 for nothing to fire.
    if (threshold > 0.0f && detector.isAtRest() && isSilentInput(sidechain, numChannels, numSamples))
    {
        detector.skipSilence(numSamples, threshold);
    }
    else if (numChannels >= 2)
    {
        const float* a = sidechain[0];
        const float* b = sidechain[1];
        for (int i = 0; i < numSamples; ++i)
            if (detector.processSample((a[i] + b[i]) * 0.5f, threshold))
                fireOffsets[count++] = i;
    }
    else if (numChannels == 1)
    {
        const float* a = sidechain[0];
        for (int i = 0; i < numSamples; ++i)
            if (detector.processSample(a[i], threshold))
                fireOffsets[count++] = i;
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            if (detector.processSample(0.0f, threshold))
                fireOffsets[count++] = i;
    }

    detector.resetNonFiniteState();
    return count;
}

//==============================================================================
void PumpEngine::beginBlock(const PumpBlockInput& input, int numSamples) noexcept
{
    block = input;
    block.transport.sanitise();
    block.numNoteOns = juce::jlimit(0, maxNoteOns, block.numNoteOns);
    if (block.noteOnOffsets == nullptr)
        block.numNoteOns = 0;
    block.numSidechainChannels = juce::jlimit(0, 2, block.numSidechainChannels);
    for (int ch = 0; ch < block.numSidechainChannels; ++ch)
        if (block.sidechain[ch] == nullptr)
            block.numSidechainChannels = ch;

    blockSamples = std::max(0, numSamples);
    nextNoteOn = 0;

    const auto& t = block.transport;
    beatsPerSample = (t.hasBpm ? t.bpm : EngineRules::defaultTempoBpm) / (sampleRate * 60.0);

    quarterNotesPerBar = 4.0;
    if (t.hasTimeSignature && t.numerator > 0 && t.denominator > 0)
        quarterNotesPerBar = (double) t.numerator * 4.0 / (double) t.denominator;
}

void PumpEngine::process(const PumpBlockInput& input, int numSamples, float* gainsOut) noexcept
{
    beginBlock(input, numSamples);

    for (int start = 0; start < numSamples; start += maxChunkSize)
        processChunk(start, std::min(maxChunkSize, numSamples - start), gainsOut + start);
}

void PumpEngine::updateSourceTable(int curveIndex) noexcept
{
    const Uvo::CurveTable* source;
    int32_t version = 0;

    if (block.params.custom && block.customTable != nullptr)
    {
        source = &block.customTable->table;
        version = block.customTable->version;
    }
    else
    {
        source = &Uvo::factoryTable(curveIndex);
    }

    const float smooth = block.params.smooth;
    const int radius = Uvo::smoothRadius(smooth > 0.0f ? smooth : 0.0f); // NaN reads as 0

    if (source != lastSourceTable || version != lastSourceVersion || radius != lastSmoothRadius)
    {
        lastSourceTable = source;
        lastSourceVersion = version;
        lastSmoothRadius = radius;

        if (radius > 0)
        {
            Uvo::smoothCurveTable(*source, smoothedTable, scratchTable, radius);
            activeTable = &smoothedTable;
        }
        else
        {
            activeTable = source;
        }
    }
}

void PumpEngine::processChunk(int start, int numSamples, float* gains) noexcept
{
    const int length = std::min(numSamples, maxChunkSize);
    if (length <= 0)
        return;

    const auto& params = block.params;
    const auto& transport = block.transport;
    const bool hasPosition = transport.hasPpq;

    // The host position of the chunk's first sample: the block's, moved on at
    // the block's tempo while the transport plays.
    chunkPpq = (transport.isPlaying && hasPosition) ? transport.ppq + (double) start * beatsPerSample : transport.ppq;

    // The block's note-ons that fall in this chunk, relative to its start.
    int numChunkNotes = 0;
    while (nextNoteOn < block.numNoteOns && block.noteOnOffsets[nextNoteOn] < start + length)
        chunkTriggers[numChunkNotes++] = std::max(0, block.noteOnOffsets[nextNoteOn++] - start);

    // Out-of-range choices (a damaged state) play the defaults.
    const int curveIndex =
        (params.curve >= 0 && params.curve < Uvo::numFactoryCurves) ? params.curve : Uvo::defaultFactoryCurve;
    const int mode = (params.trigger >= 0 && params.trigger <= 2) ? params.trigger : 0;

    updateSourceTable(curveIndex);

    // Tempo, cycle length and the phase increment per sample. A tempo so large
    // that the quarter notes per sample or the cycle's increment overflow
    // counts as absent: the phase must stay a number.
    const double barLength = quarterNotesPerBar > 0.0 ? quarterNotesPerBar : 4.0;
    const double rate = EngineRules::rateInQuarterNotes(params.rate, barLength);
    const auto usableIncrements = [&](double bpm) noexcept
    {
        const double perSample = bpm / (sampleRate * 60.0);
        return isFinite(perSample) && isFinite(perSample / rate);
    };
    if (transport.hasUsableTempo() && usableIncrements(transport.bpm))
        tempoBpm = transport.bpm;
    if (!usableIncrements(tempoBpm)) // a tempo taken earlier, with a longer cycle
        tempoBpm = EngineRules::defaultTempoBpm;

    const double quarterNotesPerSample = tempoBpm / (sampleRate * 60.0);
    const double inc = quarterNotesPerSample / rate;
    // The last step of a bar; a bar that is not a whole number of steps ends
    // on a shorter one.
    const double maxStep = std::max(0.0, std::ceil(barLength / rate - stepCountMargin) - 1.0);

    // A change of trigger mode ends the curve that plays, and the next grid
    // step counts as new.
    if (mode != lastTriggerMode)
    {
        if (mode != (int) TriggerMode::sync)
        {
            phase = -1.0;
            holdValue = 0.0f;
        }
        lastStepId = noStep;
        lastTriggerMode = mode;
    }

    // Amount and tension move to new values over 30 ms; the very first block
    // takes the amount at once.
    const float amount = EngineRules::clampAmount(params.amount);
    if (amountRamp.current < 0.0f)
        amountRamp = { amount, amount, 0.0f, 0 };
    else if (std::abs(amount - amountRamp.target) > rampRestartThreshold)
        amountRamp.startTowards(amount, rampLength);

    const float tension = EngineRules::clampTension(params.tension);
    if (std::abs(tension - tensionRamp.target) > rampRestartThreshold)
        tensionRamp.startTowards(tension, rampLength);

    const float bendFactor = Uvo::tensionFactor(tensionRamp.current);
    const float thresholdDb = params.thresholdDb;
    const float threshold = std::pow(10.0f, thresholdDb / 20.0f);

    // The grid: the nudge in quarter notes, and whether the host position can
    // place this chunk on it.
    const float nudgeMs = std::isfinite(params.nudgeMs) ? params.nudgeMs : 0.0f;
    const double nudgeQ = (double) nudgeMs * 0.001 * tempoBpm / 60.0;
    const double barStart = transport.barStart;
    bool syncPlaying = mode == (int) TriggerMode::sync && transport.isPlaying && hasPosition;

    if (syncPlaying)
    {
        // A position too far out for the step id counts as absent.
        const double reach =
            std::abs(chunkPpq) + std::abs(nudgeQ) + std::abs(barStart) + (double) length * quarterNotesPerSample + 1.0;
        if (!(reach / barLength < largestBarNumber && std::abs(barStart) / barLength < largestBarNumber))
            syncPlaying = false;
    }

    // Leaving the grid: the free-running cycle continues from the phase reached.
    if (mode == (int) TriggerMode::sync && !syncPlaying && wasSyncPlaying)
        freeRunPhase = phase > 0.0 && phase < 1.0 ? phase : 0.0;
    wasSyncPlaying = syncPlaying;

    // The detector runs in every mode, so that its envelope is settled when
    // AUDIO is chosen; only AUDIO plays its onsets.
    const float* sidechain[2] = { nullptr, nullptr };
    for (int ch = 0; ch < block.numSidechainChannels; ++ch)
        sidechain[ch] = block.sidechain[ch] + start;

    const int numOnsets = runDetector(sidechain, block.numSidechainChannels, length, threshold, detectorOnsets);

    if (mode == (int) TriggerMode::sync && syncPlaying)
    {
        chunkQuarterNotesPerSample = quarterNotesPerSample;
        chunkRate = rate;
        chunkBar = barLength;
        chunkNudge = nudgeQ;
        chunkBarStart = barStart;
        chunkMaxStep = (int64_t) maxStep;
        chunkBarBase = roundToInt64(barStart / barLength);
    }

    const auto render = [&](auto& stage)
    {
        if (mode == (int) TriggerMode::sync)
        {
            if (syncPlaying)
                renderSyncGrid(gains, length, stage);
            else
                renderFreeRun(gains, length, inc, stage);
        }
        else if (mode == (int) TriggerMode::midi)
        {
            renderOneShot(gains, length, inc, chunkTriggers, numChunkNotes, stage);
        }
        else
        {
            renderOneShot(gains, length, inc, detectorOnsets, numOnsets, stage);
        }
    };

    // The per-sample gain stage, chosen once per chunk: the common case of
    // amount and tension at rest, without a bend, costs a multiply.
    if (tensionRamp.samplesLeft == 0 && amountRamp.samplesLeft == 0)
    {
        const bool bends = tensionRamp.current > tensionThreshold || tensionRamp.current < -tensionThreshold;
        if (bends)
        {
            BentStage stage { amountRamp.current, bendFactor };
            render(stage);
        }
        else
        {
            PlainStage stage { amountRamp.current };
            render(stage);
        }
    }
    else
    {
        RampingStage stage { tensionRamp, amountRamp, bendFactor };
        render(stage);
    }

    // What the editor shows: the gain and phase at the end of the chunk.
    displayGain.store(gain, std::memory_order_relaxed);
    displayPhase.store((float) phase, std::memory_order_relaxed);
}

//==============================================================================
double PumpEngine::gridPosition(int sample) const noexcept
{
    // In this order: the position since the last bar start, shifted later by the nudge.
    double pos = (double) sample * chunkQuarterNotesPerSample + chunkPpq;
    pos -= chunkNudge;
    pos += syncPositionOffset;
    pos -= chunkBarStart;
    return pos;
}

PumpEngine::GridPoint PumpEngine::gridPointAt(double pos) const noexcept
{
    const int64_t bar = floorToInt64(pos / chunkBar);
    const double rem = pos - (double) bar * chunkBar;
    const int64_t step = std::min(chunkMaxStep, floorToInt64(rem / chunkRate));
    return { bar, step, rem };
}

template <typename Stage> void PumpEngine::renderSyncGrid(float* gains, int numSamples, Stage& stage) noexcept
{
    const auto& table = *activeTable;
    const double perSample = chunkQuarterNotesPerSample, stepLength = chunkRate, barLength = chunkBar;
    float gainNow = gain;
    const float maxStep = maxGainStep; // a local: the gain stores cannot alias it
    double ph = phase;

    // The bar and the step only change at step boundaries, and they never go
    // back as the position grows: the chunk is walked in runs of one step, with
    // every run's ends checked by the exact per-sample formula. Within a run
    // the phase is computed per sample exactly as at the run's ends.
    for (int x = 0; x < numSamples;)
    {
        const double pos0 = gridPosition(x);
        const auto point = gridPointAt(pos0);
        const double barStartPos = (double) point.bar * barLength;
        const double stepStartPos = (double) point.step * stepLength;

        // Last sample of the run: estimated from the next boundary, then settled
        // by the exact formula. Usually two evaluations; a bad estimate (positions
        // so large that doubles barely resolve a sample) costs a logarithmic search,
        // never a walk over the chunk.
        const auto sameStep = [&](int i) { return gridPointAt(gridPosition(i)) == point; };
        const double boundary =
            point.step < chunkMaxStep ? barStartPos + (double) (point.step + 1) * stepLength : barStartPos + barLength;
        const double samplesLeft = (boundary - pos0) / perSample;
        // Only a positive estimate inside the chunk is converted to an int;
        // anything else (not a number, or not ahead) searches from the run's start.
        int guess = x;
        if (samplesLeft > 0.0 && samplesLeft < (double) (numSamples - x))
            guess = x + std::max(0, (int) std::ceil(samplesLeft) - 1);
        else if (samplesLeft >= (double) (numSamples - x))
            guess = numSamples - 1;

        int lo = x;          // known to be in the run
        int hi = numSamples; // first sample known to be past it (or the chunk's end)
        if (guess > lo)
        {
            if (sameStep(guess))
                lo = guess;
            else
                hi = guess;
        }
        if (hi == numSamples)
            for (int stride = 1; lo + stride < numSamples; stride *= 2)
            {
                if (!sameStep(lo + stride))
                {
                    hi = lo + stride;
                    break;
                }
                lo += stride;
            }
        while (hi - lo > 1)
        {
            const int mid = lo + (hi - lo) / 2;
            if (sameStep(mid))
                lo = mid;
            else
                hi = mid;
        }
        const int end = lo;

        // A new step counts when it began at most one sample ago.
        const int64_t stepId = (chunkBarBase + point.bar) * stepIdFactor + point.step;
        if (stepId != lastStepId)
        {
            if (std::max(0.0, point.rem - stepStartPos) < perSample)
                triggerCount.fetch_add(1);
            lastStepId = stepId;
        }

        // The phases of the run first, in a loop without a carried dependency
        // (the compiler vectorises it), then the depths and the gain.
        // Dividing by a power of two is multiplying by its exact reciprocal: the
        // usual rates (1/16 to 1/2, and 4/4 bars) need no division at all.
        int exponent = 0;
        const bool powerOfTwo = std::frexp(stepLength, &exponent) == 0.5;
        const double reciprocal = 1.0 / stepLength;
        const double ppq = chunkPpq, nudge = chunkNudge, barStart = chunkBarStart;

        const auto phaseAt = [=](int i, auto toPhase) noexcept
        {
            double pos = (double) i * perSample + ppq;
            pos -= nudge;
            pos += syncPositionOffset;
            pos -= barStart;
            const double within = std::max(0.0, (pos - barStartPos) - stepStartPos);
            const double stepPhase = toPhase(within);
            return stepPhase >= 1.0 ? phaseCeiling : stepPhase;
        };
        const auto byReciprocal = [reciprocal](double within) noexcept { return within * reciprocal; };
        const auto byDivision = [stepLength](double within) noexcept { return within / stepLength; };

        float* phases = gridPhases;
        if (powerOfTwo)
        {
            for (int i = x; i <= end; ++i)
                phases[i] = (float) phaseAt(i, byReciprocal);
            ph = phaseAt(end, byReciprocal);
        }
        else
        {
            for (int i = x; i <= end; ++i)
                phases[i] = (float) phaseAt(i, byDivision);
            ph = phaseAt(end, byDivision);
        }

        for (; x <= end; ++x)
        {
            gainNow = slewGain(gainNow, stage(Uvo::tableValueInRange(table, phases[x])), maxStep);
            gains[x] = gainNow;
        }
    }

    phase = ph;
    gain = gainNow;
}

template <typename Stage>
void PumpEngine::renderFreeRun(float* gains, int numSamples, double inc, Stage& stage) noexcept
{
    const auto& table = *activeTable;
    double cyclePhase = freeRunPhase;
    float gainNow = gain;
    const float maxStep = maxGainStep; // a local: the gain stores cannot alias it

    for (int i = 0; i < numSamples; ++i)
    {
        cyclePhase += inc;
        if (!(cyclePhase < 1.0)) // written so that NaN wraps too
        {
            cyclePhase -= std::floor(cyclePhase);
            if (!(cyclePhase >= 0.0 && cyclePhase < 1.0))
                cyclePhase = 0.0;
            triggerCount.fetch_add(1);
        }
        gainNow = slewGain(gainNow, stage(Uvo::tableValueAt(table, cyclePhase)), maxStep);
        gains[i] = gainNow;
    }

    freeRunPhase = cyclePhase;
    phase = cyclePhase;
    lastStepId = noStep;
    gain = gainNow;
}

template <typename Stage>
void PumpEngine::renderOneShot(float* gains, int numSamples, double inc, const int32_t* triggers, int numTriggers,
                               Stage& stage) noexcept
{
    const auto& table = *activeTable;
    const float endDepth = table[(size_t) Uvo::curveTableLast];
    float gainNow = gain;
    const float maxStep = maxGainStep; // a local: the gain stores cannot alias it
    int next = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        if (next < numTriggers && triggers[next] <= i)
        {
            // Several triggers on one sample make one.
            while (next < numTriggers && triggers[next] <= i)
                ++next;
            phase = 0.0;
            triggerCount.fetch_add(1);
        }

        float depth;
        if (phase >= 0.0)
        {
            depth = Uvo::tableValueAt(table, phase);
            phase += inc;
            if (!(phase < 1.0)) // NaN ends the curve too
            {
                phase = -1.0;
                holdValue = endDepth;
            }
        }
        else
        {
            // After the curve, its end depth lets go with a 15 ms decay
            // instead of jumping back.
            holdValue *= holdDecay;
            if (holdValue < holdFloor)
                holdValue = 0.0f;
            depth = holdValue;
        }

        gainNow = slewGain(gainNow, stage(depth), maxStep);
        gains[i] = gainNow;
    }

    gain = gainNow;
}
