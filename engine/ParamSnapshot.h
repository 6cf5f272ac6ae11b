#pragma once

#include <cstdint>

// Choice indices of the "trigger" and "band" parameters.
enum class TriggerMode : int32_t
{
    sync = 0,
    midi = 1,
    audio = 2,
};

enum class BandMode : int32_t
{
    full = 0,
    low = 1,
    high = 2,
};

// One reading of the parameters, in the engine's units. The defaults are the
// parameters' defaults.
struct ParamSnapshot
{
    float amount = 0.8f;        // 0..1
    int32_t curve = 2;          // factory curve index
    int32_t rate = 4;           // index of the "rate" choices, 1/16 to one bar
    int32_t trigger = 0;        // TriggerMode
    float nudgeMs = 0.0f;       // -20..20
    float thresholdDb = -20.0f; // -60..0
    bool custom = false;
    float tension = 0.0f; // -1..1
    float smooth = 0.0f;  // 0..1
};
