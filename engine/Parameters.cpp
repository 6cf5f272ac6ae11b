/*
 * Builds the plugin's eleven parameters and the texts the host shows for them. Float parameters
 * print through stream-based helpers, so the decimal separator is a point whatever the locale.
 * Choice lists come from the engine's rate table, the factory curve names and fixed word lists.
 * Only the crossover also reads text back into a value, and it uses a skewed range so that the
 * middle of the knob's travel sits at 250 Hz.
 */
#include "engine/Parameters.h"

#include "engine/EngineRules.h"
#include "shapes/CurveTables.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace
{
// Locale-proof number texts: the decimal separator is always a point.
juce::String withDecimals(float value, int decimals)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << (double) value;
    return juce::String(out.str());
}

// At most six significant digits, shortest form, no trailing zeros. The
// parameters using it step by 0.1, but the framework snaps by summing steps in
// single precision (0.1 tension arrives as 0.0999985): the value is taken to
// its nearest tenth first, so every step shows as the step it is.
juce::String generalForm(float value)
{
    double tenths = std::round((double) value * 10.0) / 10.0;
    if (tenths == 0.0)
        tenths = 0.0; // no "-0"
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(6);
    out << tenths;
    return juce::String(out.str());
}

// Only values above 0.04 get a plus: zero gets no sign, and a negative already carries its minus
// in the number text.
juce::String signedPrefix(float value) { return value > 0.04f ? "+" : ""; }

juce::String utf8(const char* text) { return juce::String::fromUTF8(text); }

using Float = juce::AudioParameterFloat;
using Attributes = juce::AudioParameterFloatAttributes;

// Float parameter with an id, a version hint, a unit label and a value-to-text function; no
// text-to-value function is set here.
std::unique_ptr<Float> floatParam(const char* id, int hint, const char* name, const char* label,
                                  juce::NormalisableRange<float> range, float defaultValue,
                                  juce::String (*toText)(float, int))
{
    return std::make_unique<Float>(juce::ParameterID { id, hint }, name, range, defaultValue,
                                   Attributes().withLabel(label).withStringFromValueFunction(toText));
}
} // namespace

// The range maps a knob proportion p to 40 + 1960 * p^(1/skew). Setting p = 0.5 to 250 Hz gives
// 0.5^(1/skew) = 210/1960, so the skew is log 0.5 / log(210/1960), about 0.31.
float crossoverSkew() { return std::log(0.5f) / std::log((250.0f - 40.0f) / (2000.0f - 40.0f)); }

juce::StringArray rateChoices()
{
    juce::StringArray names;
    // The order of EngineRules::rates fixes each choice index, so the default index 4 in the
    // layout is the table's fifth entry.
    for (const auto& rate : EngineRules::rates)
        names.add(utf8(rate.name));
    return names;
}

juce::StringArray triggerChoices() { return { "SYNC", "MIDI", "AUDIO" }; }

juce::StringArray bandChoices() { return { "Plein", "Graves", "Aigus" }; }

juce::StringArray curveChoices()
{
    juce::StringArray names;
    for (auto* name : Uvo::factoryCurveNames)
        names.add(name);
    return names;
}

juce::String amountToText(float value, int)
{
    // Below 10 a fixed decimal keeps one digit ("5.0 %"); from 10 up the shortest form drops
    // trailing zeros ("80 %", "12.5 %").
    return (value < 10.0f ? withDecimals(value, 1) : generalForm(value)) + " %";
}

juce::String nudgeToText(float value, int) { return signedPrefix(value) + withDecimals(value, 1) + " ms"; }

juce::String thresholdToText(float value, int) { return withDecimals(value, 1) + " dB"; }

juce::String tensionToText(float value, int) { return signedPrefix(value) + generalForm(value) + " %"; }

juce::String smoothToText(float value, int) { return generalForm(value) + " %"; }

juce::String crossoverToText(float value, int)
{
    // From 1000 Hz up the text is kHz with two decimals (1500 gives "1.50 kHz"). Below that the
    // value is rounded, so 999.6 shows as "1000 Hz".
    if (value >= 1000.0f)
        return withDecimals(value / 1000.0f, 2) + " kHz";
    return juce::String(juce::roundToInt(value)) + " Hz";
}

float crossoverFromText(const juce::String& text)
{
    // A decimal comma ("1,5 kHz") reads as a point.
    const auto trimmed = text.trim().replaceCharacter(',', '.');
    const float number = trimmed.getFloatValue();
    // Whatever follows the number: "k", "kHz", " kHz" mean thousands.
    const auto unit = trimmed.trimCharactersAtStart("+-0123456789.eE ").trimStart();
    return unit.startsWithIgnoreCase("k") ? number * 1000.0f : number;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Parameters are added in the order of ParamIds::all. The first six carry version hint 1 and
    // the rest carry hint 2.
    layout.add(floatParam(ParamIds::amount, 1, "Amount", "%", { 0.0f, 100.0f, 0.1f }, 80.0f, amountToText));
    layout.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID { ParamIds::curve, 1 }, "Curve",
                                                            curveChoices(), Uvo::defaultFactoryCurve));
    layout.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID { ParamIds::rate, 1 }, "Rate",
                                                            rateChoices(), 4));
    layout.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID { ParamIds::trigger, 1 }, "Trigger",
                                                            triggerChoices(), 0));
    layout.add(floatParam(ParamIds::nudge, 1, "Nudge", "ms", { -20.0f, 20.0f, 0.1f }, 0.0f, nudgeToText));
    layout.add(floatParam(ParamIds::threshold, 1, "Threshold", "dB", { -60.0f, 0.0f, 0.1f }, -20.0f, thresholdToText));
    layout.add(
        std::make_unique<juce::AudioParameterBool>(juce::ParameterID { ParamIds::custom, 2 }, "Custom Curve", false));
    layout.add(floatParam(ParamIds::tension, 2, "Tension", "%", { -100.0f, 100.0f, 0.1f }, 0.0f, tensionToText));
    layout.add(floatParam(ParamIds::smooth, 2, "Smooth", "%", { 0.0f, 100.0f, 0.1f }, 0.0f, smoothToText));
    layout.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID { ParamIds::band, 2 }, "Band",
                                                            bandChoices(), 0));

    // The range uses whole-hertz steps, and the skew puts 250 Hz at mid-travel.
    const juce::NormalisableRange<float> crossoverRange { 40.0f, 2000.0f, 1.0f, crossoverSkew() };
    layout.add(std::make_unique<Float>(juce::ParameterID { ParamIds::crossover, 2 }, "Crossover", crossoverRange,
                                       EngineRules::defaultCrossoverHz,
                                       Attributes()
                                           .withLabel("Hz")
                                           .withStringFromValueFunction(crossoverToText)
                                           .withValueFromStringFunction(crossoverFromText)));
    return layout;
}
