#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>

// Two-band split of the first two channels of the main output: the low band is
// two cascaded state-variable low-passes (fourth-order Linkwitz-Riley), the
// high band the first stage's all-pass output minus the low band, so that the
// two always sum to an all-pass of the input.
//
// Audio thread only, apart from prepare.
class BandSplitter
{
public:
    static constexpr int glideInterval = 16;

    // Sets the rate and what follows from it (the 40 ms crossfade, the 30 ms
    // crossover glide) and clears the filters.
    void prepare(double newSampleRate);

    // Puts the mix on one band and the crossover on a frequency at once, with
    // neither crossfade nor glide: what a host's prepare starts from.
    void settle(int band, float crossover) noexcept;

    void setCutoff(float frequency) noexcept;
    void clearStates() noexcept;

    // Once per block, before the chunks: a change of band starts a crossfade
    // from the weights reached. Leaving the settled whole-signal mix clears the
    // filter states first, since the filters did not run while it played: old
    // states would ring out into the new band. Returns true when a crossfade
    // was started.
    bool changeBand(int band) noexcept;

    // While a crossfade runs or a band is chosen the band path applies the
    // gains; the settled whole-signal mix needs no filter at all.
    bool needsBandPath() const noexcept { return rampSamplesLeft != 0 || currentBand != 0; }

    // One chunk of the band path, in place on one or two channels (right may
    // be null). gains holds one gain per sample; targetCrossover is the
    // crossover parameter in Hz, which the crossover glides toward every 16
    // samples. Tiny and non-finite filter states are cleared at the end.
    void processBandPath(float* left, float* right, const float* gains, int numSamples, float targetCrossover) noexcept;

    // Flushes states below 1e-20 to zero and resets a channel whose states
    // are not finite (a NaN or infinite input would otherwise stay there).
    void flushStates() noexcept;

    // The mix, read-only.
    int getBand() const noexcept { return currentBand; }
    float getWeight(int index) const noexcept { return weights[juce::jlimit(0, 2, index)]; }
    int32_t getRampSamplesLeft() const noexcept { return rampSamplesLeft; }
    int32_t getRampLength() const noexcept { return rampLength; }
    float getSmoothedCrossover() const noexcept { return smoothedCrossover; }
    float getGlideCoefficient() const noexcept { return glideCoefficient; }

    double sampleRate = 48000.0;
    float cutoff = 150.0f;
    // The state-variable stages' coefficients: the integrators' gain
    // tan(pi * cutoff / rate), the scale that resolves the stages' feedback,
    // 1 / (1 + gain * (gain + damping)), and the damping of a Butterworth
    // stage (Q = 1 / sqrt 2).
    float integratorGain = 0.0f;
    float resolveScale = 1.0f;
    float damping = juce::MathConstants<float>::sqrt2;
    float stage1BandState[2] {};
    float stage1LowState[2] {};
    float stage2BandState[2] {};
    float stage2LowState[2] {};

private:
    template <bool stereo>
    void processStretch(float* left, float* right, int numSamples, const float* fullCoef, const float* lowCoef,
                        const float* highCoef) noexcept;

    float weights[3] { 1.0f, 0.0f, 0.0f }; // {full, low, high}
    float weightSteps[3] {};               // per-sample increments during a crossfade
    int32_t rampSamplesLeft = 0;           // samples left in the crossfade
    int32_t rampLength = 1920;             // 40 ms
    int32_t currentBand = 0;               // the band in effect (0 full, 1 low, 2 high)
    float smoothedCrossover = 150.0f;      // Hz, gliding toward the parameter
    float glideCoefficient = (float) (1.0 - std::exp(-16.0 / (48000.0 * 0.03)));
};
