/*
 * Derives the kick detector's low-pass, envelope rates and timing lengths from the sample rate,
 * and keeps its state in order between samples. Per-sample processing in the header adds each
 * one-millisecond block's highest envelope to a ring, and endShortBlock turns that ring into the
 * background level that an onset must clear. skipSilence moves only the counters forward through
 * silent input, and resetNonFiniteState removes NaN or infinite values after each chunk.
 */
#include "KickDetector.h"

#include <cmath>

namespace
{
int32_t roundHalfAway(double v) { return static_cast<int32_t>(std::round(v)); }

bool isFinite(float v) { return std::isfinite(v); }
} // namespace

void KickDetector::prepare(double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;

    // 300 Hz Butterworth low-pass (cookbook biquad), normalised by a0.
    const double w0 = 1884.9555921538758 / sampleRate;
    const double cosw = std::cos(w0);
    const double alpha = std::sin(w0) / 1.4142135623730951;
    const double a0 = 1.0 + alpha;
    b0 = static_cast<float>((1.0 - cosw) * 0.5 / a0);
    b2 = b0;
    b1 = static_cast<float>((1.0 - cosw) / a0);
    a1 = static_cast<float>(-2.0 * cosw / a0);
    a2 = static_cast<float>((1.0 - alpha) / a0);

    // Single-pole smoothing coefficients with 0.2 ms and 20 ms time constants: at 48 kHz the
    // envelope rises with a constant of 9.6 samples and falls with one of 960.
    attackCoef = static_cast<float>(1.0 - std::exp(-1.0 / (sampleRate * 0.0002)));
    releaseCoef = static_cast<float>(1.0 - std::exp(-1.0 / (sampleRate * 0.02)));

    // At 48 kHz the refractory time is 1680 samples and a short block is 48 samples; blockLength
    // is at least 1, so the modulo in skipSilence never divides by zero.
    minIntervalSamples = roundHalfAway(sampleRate * 0.035);
    blockLength = juce::jmax(1, roundHalfAway(sampleRate * 0.001));
}

void KickDetector::reset()
{
    armed = true;
    // Starting at the ceiling means the first onset does not have to wait out the refractory time.
    samplesSinceTrigger = counterCeiling;
    s1 = s2 = 0.0f;
    env = peak = 0.0f;
    for (auto& p : blockPeaks)
        p = 0.0f;
    ringPos = 0;
    blockCounter = 0;
    blockPeak = background = 0.0f;
}

void KickDetector::endShortBlock() noexcept
{
    blockPeaks[ringPos] = blockPeak;
    ringPos = (ringPos + 1) % ringSize;
    blockPeak = 0.0f;
    blockCounter = 0;

    // Rescans the whole ring instead of keeping a running maximum, because the overwritten entry
    // may have been that maximum.
    background = scanBackground();
}

float KickDetector::scanBackground() const noexcept
{
    // Every entry except the two written last; the ring index is the
    // non-negative remainder.
    float bg = 0.0f;
    for (int i = 0; i < ringSize - 2; ++i)
    {
        // ringPos is the next slot to write, so ringPos - 1 and ringPos - 2 are the two newest and
        // are skipped; with ringPos 0, idx starts at -3 and becomes 22.
        int idx = (ringPos - 3 - i) % ringSize;
        if (idx < 0)
            idx += ringSize;
        if (blockPeaks[idx] > bg)
            bg = blockPeaks[idx];
    }
    return bg;
}

bool KickDetector::isAtRest() const noexcept
{
    if (s1 != 0.0f || s2 != 0.0f || env != 0.0f || blockPeak != 0.0f || background != 0.0f)
        return false;
    for (auto p : blockPeaks)
        if (p != 0.0f)
            return false;
    return true;
}

void KickDetector::skipSilence(int numSamples, float threshold) noexcept
{
    if (numSamples <= 0)
        return;
    jassert(isAtRest() && threshold > 0.0f);
    juce::ignoreUnused(threshold);

    // Short blocks end with a zero peak into an all-zero ring: only the
    // position moves.
    const juce::int64 counted = (juce::int64) blockCounter + numSamples;
    // With blockCounter 40, 100 silent samples and blockLength 48, counted is 140: two blocks end,
    // blockCounter becomes 44 and ringPos moves on by 2.
    const auto blocksEnded = counted / blockLength;
    blockCounter = (int32_t) (counted % blockLength);
    ringPos = (int32_t) (((juce::int64) ringPos + blocksEnded) % ringSize);

    if (samplesSinceTrigger < counterCeiling)
        samplesSinceTrigger =
            (int32_t) juce::jmin<juce::int64>(counterCeiling, (juce::int64) samplesSinceTrigger + numSamples);

    // The envelope (0) is below the threshold, so waiting ends with the
    // refractory time.
    if (!armed && samplesSinceTrigger >= minIntervalSamples)
        armed = true;
}

void KickDetector::resetNonFiniteState() noexcept
{
    if (!isFinite(s1) || !isFinite(s2))
        s1 = s2 = 0.0f;
    if (!isFinite(env))
        env = 0.0f;
    if (!isFinite(peak))
        peak = 0.0f;
    if (!isFinite(blockPeak))
        blockPeak = 0.0f;

    bool ringChanged = false;
    for (auto& p : blockPeaks)
    {
        if (!isFinite(p))
        {
            p = 0.0f;
            ringChanged = true;
        }
    }

    // The background is rescanned when a ring entry was cleared, so it no longer depends on a
    // value that has been zeroed.
    if (ringChanged || !isFinite(background))
        background = scanBackground();
}
