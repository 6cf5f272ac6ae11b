#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ParamIds
{
inline constexpr const char* amount = "amount";
inline constexpr const char* curve = "curve";
inline constexpr const char* rate = "rate";
inline constexpr const char* trigger = "trigger";
inline constexpr const char* nudge = "nudge";
inline constexpr const char* threshold = "threshold";
inline constexpr const char* custom = "custom";
inline constexpr const char* tension = "tension";
inline constexpr const char* smooth = "smooth";
inline constexpr const char* band = "band";
inline constexpr const char* crossover = "crossover";

// Layout order: the host's parameter order and the order of the raw pointers.
inline constexpr const char* all[] = { amount, curve,   rate,   trigger, nudge,    threshold,
                                       custom, tension, smooth, band,    crossover };
inline constexpr int count = 11;
} // namespace ParamIds

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The crossover's skew: 250 Hz at mid-travel of 40..2000 Hz.
float crossoverSkew();

juce::StringArray rateChoices();
juce::StringArray triggerChoices();
juce::StringArray bandChoices();
juce::StringArray curveChoices();

// Value texts, as the host and the knob text boxes show them.
juce::String amountToText(float value, int maximumLength = 0);
juce::String nudgeToText(float value, int maximumLength = 0);
juce::String thresholdToText(float value, int maximumLength = 0);
juce::String tensionToText(float value, int maximumLength = 0);
juce::String smoothToText(float value, int maximumLength = 0);
juce::String crossoverToText(float value, int maximumLength = 0);

// Reads a crossover text back: "250", "250 Hz", "1.5k", "1.50 kHz".
float crossoverFromText(const juce::String& text);
