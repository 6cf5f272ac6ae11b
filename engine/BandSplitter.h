#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>

// The processor's band-mix state, seen through references so that the band
// change and the band path can live here (and be tested and measured without a
// processor) while the values stay processor members.
struct BandMixRefs
{
    float (&weights)[3];      // {full, low, high}
    float (&weightSteps)[3];  // per-sample increments during a crossfade
    int32_t& rampSamplesLeft; // samples left in the crossfade
    int32_t& currentBand;     // the band in effect (0 full, 1 low, 2 high)
    float& smoothedCrossover; // Hz, gliding toward the parameter
};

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

    void prepare(double newSampleRate);
    void setCutoff(float frequency) noexcept;
    void clearStates() noexcept;

    // Once per block, before the chunks: a change of band starts a crossfade
    // of rampLength samples from the weights reached. Leaving the settled
    // whole-signal mix clears the filter states first, since the filters did
    // not run while it played. Returns true when a crossfade was started.
    bool changeBand(int band, BandMixRefs mix, int32_t rampLength) noexcept;

    // One chunk of the band path, in place on one or two channels (right may
    // be null). gains holds one gain per sample; targetCrossover is the
    // crossover parameter in Hz; glideCoef the glide factor applied every
    // 16 samples. Tiny and non-finite filter states are cleared at the end.
    void processBandPath(float* left, float* right, const float* gains, int numSamples, BandMixRefs mix,
                         float targetCrossover, float glideCoef) noexcept;

    // Flushes states below 1e-20 to zero and resets a channel whose states
    // are not finite (a NaN or infinite input would otherwise stay there).
    void flushStates() noexcept;

    double sampleRate = 48000.0;
    float cutoff = 150.0f;
    float g = 0.0f;
    float h = 1.0f;
    float k = juce::MathConstants<float>::sqrt2;
    float stage1BandState[2] {};
    float stage1LowState[2] {};
    float stage2BandState[2] {};
    float stage2LowState[2] {};

private:
    template <bool stereo>
    void processStretch(float* left, float* right, int numSamples, const float* fullCoef, const float* lowCoef,
                        const float* highCoef) noexcept;
};
