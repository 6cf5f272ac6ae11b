#pragma once

#include "engine/Parameters.h"
#include "engine/UvoAudioProcessor.h"

// Stores a parameter's raw value where the audio thread reads it, without
// telling the host: what an automation write amounts to between two blocks.
inline void setRawParameter(UvoAudioProcessor& proc, const char* id, float value)
{
    proc.apvts.getRawParameterValue(id)->store(value);
}

inline float rawParameter(UvoAudioProcessor& proc, const char* id)
{
    return proc.apvts.getRawParameterValue(id)->load();
}
