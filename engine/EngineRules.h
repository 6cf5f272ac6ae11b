#pragma once

#include <cmath>
#include <cstdint>

// The engine's rules that the editor also applies, so that what it shows is what plays.
// No JUCE here: the pure DSP build uses them too.
namespace EngineRules
{
// Amount 0..1 and tension -1..1, written so that NaN fails the tests and lands on a safe value.
inline float clampAmount(float a) noexcept { return a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f; }

inline float clampTension(float t) noexcept
{
    if (t >= -1.0f && t <= 1.0f)
        return t;
    return t > 1.0f ? 1.0f : (t < -1.0f ? -1.0f : 0.0f);
}

// The engine follows any finite host tempo above 1 BPM (its cycle increments stay finite for
// every finite tempo at any sample rate it accepts), else it plays at 120.
inline constexpr double defaultTempoBpm = 120.0;

inline bool isUsableTempo(double bpm) noexcept { return std::isfinite(bpm) && bpm > 1.0; }

inline double tempoFor(double hostBpm) noexcept { return isUsableTempo(hostBpm) ? hostBpm : defaultTempoBpm; }

// The band split's frequency before anything sets it, in Hz.
inline constexpr float defaultCrossoverHz = 150.0f;

// The curve editor's grid: 0 (none) up to this many divisions.
inline constexpr int32_t maxGridDivisions = 32;

// The "rate" choices in parameter order: the host's name (UTF-8), the panel's short label and
// the length of one curve in quarter notes (a whole bar follows the time signature).
struct Rate
{
    const char* name;
    const char* label;
    double quarterNotes;
    bool wholeBar;
};

inline constexpr int numRates = 7;
inline constexpr Rate rates[numRates] = {
    { "1/16", "1/16", 0.25, false },
    { "1/8", "1/8", 0.5, false },
    { "1/4 triolet", "1/4T", 2.0 / 3.0, false },
    { "1/8 point\xc3\xa9", "1/8.", 0.75, false },
    { "1/4", "1/4", 1.0, false },
    { "1/2", "1/2", 2.0, false },
    { "1 mesure", "1 MES", 0.0, true },
};

// One curve's length in quarter notes for a "rate" index; an index outside the list plays a
// quarter note.
inline double rateInQuarterNotes(int32_t rate, double barLength) noexcept
{
    if (rate < 0 || rate >= numRates)
        return 1.0;
    const auto& r = rates[rate];
    return r.wholeBar ? barLength : r.quarterNotes;
}
} // namespace EngineRules
