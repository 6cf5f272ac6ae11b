#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>

// Finds kick onsets in the low end of the side-chain.
//
// The side-chain is low-passed at 300 Hz and followed by a fast-rise,
// slow-fall envelope. An onset fires when the envelope clears the threshold
// and the background (the highest envelope of the last 25 one-millisecond
// blocks, leaving out the two newest). After an onset the detector waits at
// least 35 ms and until the envelope has fallen back before it may fire again.
//
// Audio thread only. Fields are public so that the engine and the tests can
// look at them; nothing outside this class writes them.
class KickDetector
{
public:
    static constexpr int ringSize = 25;
    static constexpr int32_t counterCeiling = 1 << 30;

    void prepare(double newSampleRate);
    void reset();

    // One sample of the side-chain (the mean of the channels in use);
    // threshold is linear. Returns true when an onset is detected here.
    bool processSample(float input, float threshold) noexcept
    {
        // Low-pass, transposed direct form II.
        const float filtered = b0 * input + s1;
        s1 = b1 * input - a1 * filtered + s2;
        s2 = b2 * input - a2 * filtered;
        if (std::abs(s1) < 1e-15f)
            s1 = 0.0f;
        if (std::abs(s2) < 1e-15f)
            s2 = 0.0f;

        const float level = std::abs(filtered);
        const float coef = level > env ? attackCoef : releaseCoef;
        env = env + (level - env) * coef;
        if (env < 1e-9f)
            env = 0.0f;

        if (env > blockPeak)
            blockPeak = env;

        if (++blockCounter >= blockLength)
            endShortBlock();

        if (samplesSinceTrigger < counterCeiling)
            ++samplesSinceTrigger;

        if (armed)
        {
            if (env > threshold && env > 1.4125f * background && env - background > 0.7f * threshold
                && samplesSinceTrigger >= minIntervalSamples)
            {
                armed = false;
                peak = env;
                samplesSinceTrigger = 0;
                return true;
            }
            return false;
        }

        if (env > peak)
            peak = env;
        if (samplesSinceTrigger >= minIntervalSamples && (0.6f * peak > env || threshold > env))
            armed = true;
        return false;
    }

    // True when the filter, the envelope and the whole ring are silent: fed
    // zeros, the detector then only counts.
    bool isAtRest() const noexcept;

    // Exactly what numSamples calls of processSample(0, threshold) would do
    // from rest, for a threshold above 0 (nothing can fire): the counters,
    // the ring position and the re-arming move on, everything else stays 0.
    void skipSilence(int numSamples, float threshold) noexcept;

    // A NaN or infinite side-chain sample would otherwise stay in the filter
    // and the envelope for good. Called after every chunk; clears whatever is
    // not finite and leaves the rest alone.
    void resetNonFiniteState() noexcept;

    double sampleRate = 48000.0;
    float b0 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float env = 0.0f;
    float peak = 0.0f;
    bool armed = true;
    int32_t minIntervalSamples = 1680;
    int32_t samplesSinceTrigger = counterCeiling;
    float blockPeaks[ringSize] {};
    int32_t ringPos = 0;
    int32_t blockCounter = 0;
    int32_t blockLength = 48;
    float blockPeak = 0.0f;
    float background = 0.0f;

private:
    void endShortBlock() noexcept;
    float scanBackground() const noexcept;
};
