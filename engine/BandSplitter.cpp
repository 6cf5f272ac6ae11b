#include "BandSplitter.h"

#include <algorithm>
#include <cmath>

namespace
{
void setOneHot(float (&weights)[3], int band) noexcept
{
    weights[0] = band == 0 ? 1.0f : 0.0f;
    weights[1] = band == 1 ? 1.0f : 0.0f;
    weights[2] = band == 2 ? 1.0f : 0.0f;
}

float flushed(float v) noexcept { return std::abs(v) < 1e-20f ? 0.0f : v; }
} // namespace

void BandSplitter::prepare(double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    setCutoff(cutoff);
    clearStates();

    // The crossover moves once every 16 samples, by a step that makes it glide
    // with a 30 ms time constant.
    glideCoefficient = (float) (1.0 - std::exp(-(double) glideInterval / (sampleRate * 0.03)));
    rampLength = std::max(1, (int) std::lround(sampleRate * 0.04));
}

void BandSplitter::settle(int band, float crossover) noexcept
{
    smoothedCrossover = crossover;
    setCutoff(crossover);
    currentBand = juce::jlimit(0, 2, band);
    setOneHot(weights, currentBand);
    for (auto& step : weightSteps)
        step = 0.0f;
    rampSamplesLeft = 0;
}

void BandSplitter::setCutoff(float frequency) noexcept
{
    float fc;
    if (frequency < 10.0f)
        fc = 10.0f;
    else
        fc = juce::jmin(frequency, static_cast<float>(0.45 * sampleRate));
    if (!std::isfinite(fc)) // NaN slips through both comparisons
        fc = cutoff;

    cutoff = fc;
    integratorGain =
        static_cast<float>(std::tan(static_cast<double>(fc) * juce::MathConstants<double>::pi / sampleRate));
    resolveScale = 1.0f / (integratorGain * damping + 1.0f + integratorGain * integratorGain);
}

void BandSplitter::clearStates() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
        stage1BandState[ch] = stage1LowState[ch] = stage2BandState[ch] = stage2LowState[ch] = 0.0f;
}

bool BandSplitter::changeBand(int band) noexcept
{
    band = juce::jlimit(0, 2, band);
    if (band == currentBand)
        return false;

    if (weights[0] >= 1.0f && rampSamplesLeft == 0)
        clearStates();

    const float length = static_cast<float>(juce::jmax(1, rampLength));
    for (int i = 0; i < 3; ++i)
    {
        const float target = i == band ? 1.0f : 0.0f;
        weightSteps[i] = (target - weights[i]) / length;
    }
    rampSamplesLeft = juce::jmax(1, rampLength);
    currentBand = band;
    return true;
}

void BandSplitter::processBandPath(float* left, float* right, const float* gains, int numSamples,
                                   float targetCrossover) noexcept
{
    if (left == nullptr)
    {
        left = right;
        right = nullptr;
    }

    // Mix coefficients of one stretch: out = x * full + low * lowC + high * highC.
    constexpr int stretch = 256;
    float fullCoef[stretch];
    float lowCoef[stretch];
    float highCoef[stretch];

    // Stretches start at multiples of 16 from the chunk's first sample. While
    // the crossover glides they last 16 samples, one glide step each; once it
    // has landed it cannot move again within the chunk (the target is fixed for
    // the block), so the rest goes in longer stretches.
    int stretchLength = 0;
    for (int base = 0; base < numSamples; base += stretchLength)
    {
        const bool gliding = std::abs(smoothedCrossover - targetCrossover) > 0.01f;
        if (gliding)
        {
            // A fixed fraction of the remaining distance in octaves, so that
            // the glide sounds even over the whole range.
            smoothedCrossover =
                std::exp(std::log(targetCrossover / smoothedCrossover) * glideCoefficient) * smoothedCrossover;
            if (std::abs(smoothedCrossover - targetCrossover) < 0.05f || !std::isfinite(smoothedCrossover))
                smoothedCrossover = targetCrossover;
            setCutoff(smoothedCrossover);
        }
        stretchLength = juce::jmin(gliding ? glideInterval : stretch, numSamples - base);

        for (int i = 0; i < stretchLength; ++i)
        {
            if (rampSamplesLeft > 0)
            {
                for (int w = 0; w < 3; ++w)
                    weights[w] += weightSteps[w];
                if (--rampSamplesLeft == 0)
                    setOneHot(weights, currentBand); // land exactly, whatever the rounding of the steps
            }

            // The chosen band takes the gain, the other passes untouched.
            const float gain = gains[base + i];
            const float fullWeight = weights[0];
            const float lowWeight = weights[1];
            const float highWeight = weights[2];
            fullCoef[i] = gain * fullWeight;
            lowCoef[i] = gain * lowWeight + highWeight;
            highCoef[i] = gain * highWeight + lowWeight;
        }

        if (right != nullptr)
            processStretch<true>(left + base, right + base, stretchLength, fullCoef, lowCoef, highCoef);
        else if (left != nullptr)
            processStretch<false>(left + base, nullptr, stretchLength, fullCoef, lowCoef, highCoef);
    }

    flushStates();
}

template <bool stereo>
void BandSplitter::processStretch(float* left, float* right, int numSamples, const float* fullCoef,
                                  const float* lowCoef, const float* highCoef) noexcept
{
    struct Coefficients
    {
        float integratorGain, resolveScale, damping, dampingPlusGain;
    };
    const Coefficients coefficients { integratorGain, resolveScale, damping, damping + integratorGain };

    // One channel's two state-variable stages (trapezoidal integrators: each
    // output takes half a step from its state, the state a whole one). Both
    // channels run in the same loop so that their independent recurrences
    // overlap.
    struct Channel
    {
        float band1State, low1State, band2State, low2State;

        float step(float input, float fullC, float lowC, float highC, const Coefficients& c) noexcept
        {
            const float high1 = (input - c.dampingPlusGain * band1State - low1State) * c.resolveScale;
            const float band1 = c.integratorGain * high1 + band1State;
            band1State = c.integratorGain * high1 + band1;
            const float low1 = c.integratorGain * band1 + low1State;
            low1State = c.integratorGain * band1 + low1;

            const float high2 = (low1 - c.dampingPlusGain * band2State - low2State) * c.resolveScale;
            const float band2 = c.integratorGain * high2 + band2State;
            band2State = c.integratorGain * high2 + band2;
            const float low2 = c.integratorGain * band2 + low2State;
            low2State = c.integratorGain * band2 + low2;

            // The first stage's all-pass (low - damping * band + high) minus
            // the low band: the two bands always sum to that all-pass.
            const float low = low2;
            const float high = (low1 - c.damping * band1 + high1) - low2;
            return input * fullC + low * lowC + high * highC;
        }
    };

    Channel leftChannel { stage1BandState[0], stage1LowState[0], stage2BandState[0], stage2LowState[0] };
    Channel rightChannel { stage1BandState[1], stage1LowState[1], stage2BandState[1], stage2LowState[1] };

    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = leftChannel.step(left[i], fullCoef[i], lowCoef[i], highCoef[i], coefficients);
        if constexpr (stereo)
            right[i] = rightChannel.step(right[i], fullCoef[i], lowCoef[i], highCoef[i], coefficients);
    }

    stage1BandState[0] = leftChannel.band1State;
    stage1LowState[0] = leftChannel.low1State;
    stage2BandState[0] = leftChannel.band2State;
    stage2LowState[0] = leftChannel.low2State;
    if constexpr (stereo)
    {
        stage1BandState[1] = rightChannel.band1State;
        stage1LowState[1] = rightChannel.low1State;
        stage2BandState[1] = rightChannel.band2State;
        stage2LowState[1] = rightChannel.low2State;
    }
}

void BandSplitter::flushStates() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        if (!std::isfinite(stage1BandState[ch]) || !std::isfinite(stage1LowState[ch])
            || !std::isfinite(stage2BandState[ch]) || !std::isfinite(stage2LowState[ch]))
        {
            stage1BandState[ch] = stage1LowState[ch] = stage2BandState[ch] = stage2LowState[ch] = 0.0f;
            continue;
        }

        stage1BandState[ch] = flushed(stage1BandState[ch]);
        stage1LowState[ch] = flushed(stage1LowState[ch]);
        stage2BandState[ch] = flushed(stage2BandState[ch]);
        stage2LowState[ch] = flushed(stage2LowState[ch]);
    }
}
