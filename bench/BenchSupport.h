#pragma once

// Pieces the benchmark baselines share: a noise fill and the least work any
// pump must do per sample.

#include "shapes/CurveTables.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace bench
{
inline void fillNoise(juce::AudioBuffer<float>& buffer, int seed = 7)
{
    juce::Random random(seed);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(ch, i, random.nextFloat() * 2.0f - 1.0f);
}

// Serially, per sample: advance a phase and wrap it, read the curve table with
// linear interpolation, move the gain toward 1 - depth by at most 1/48.
class MinimalPump
{
public:
    explicit MinimalPump(const Uvo::CurveTable& curve) : table(curve) {}

    void gains(float* out, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = nextGain();
    }

    // The same, multiplying a stereo pair as it goes.
    void apply(float* left, float* right, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float level = nextGain();
            left[i] *= level;
            right[i] *= level;
        }
    }

private:
    // One sample: the phase moves on, the table is read linearly, the gain slews.
    float nextGain() noexcept
    {
        phase += increment;
        if (phase >= 1.0)
            phase -= 1.0;
        const float pos = (float) phase * 8192.0f;
        const int j = (int) pos;
        const float depth = table[(size_t) j] + (table[(size_t) j + 1] - table[(size_t) j]) * (pos - (float) j);
        gain += juce::jlimit(-maxStep, maxStep, (1.0f - depth) - gain);
        return gain;
    }

    const Uvo::CurveTable& table;
    double phase = 0.0;
    double increment = 1.0 / 24000.0; // one cycle every half second at 48 kHz
    float gain = 1.0f;
    static constexpr float maxStep = 1.0f / 48.0f;
};
} // namespace bench
