/*
 * Checks the processor's parameters as a host meets them: their order, names, ranges and choices,
 * the text shown for each value, and how typed or shown text reads back. The checks cover every
 * legal step, typed crossover text and a decimal-comma locale. The snapshot that getParams()
 * builds from raw values is tested too, including non-finite input falling back to the defaults.
 * Expected texts are built from integer tenths, so float formatting inside the test cannot hide a
 * formatting change in the code under test.
 */
#include "common/DecimalCommaLocale.h"
#include "engine/UvoAudioProcessor.h"
#include "tests/common/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Looks a parameter up by its ID and names that ID in the failure message when the lookup comes
// back empty.
juce::RangedAudioParameter& param(UvoAudioProcessor& p, const char* id)
{
    auto* parameter = p.apvts.getParameter(id);
    EXPECT_NE(parameter, nullptr) << id;
    return *parameter;
}

// A number of tenths written with one decimal, and in the shortest form.
juce::String decimalText(int tenths)
{
    // The sign is added apart from the digits because C++ division and remainder keep the sign: -5
    // would otherwise give "0.-5" and lose its minus. With the split, -32 gives "-3.2" and 5 gives
    // "0.5".
    const auto sign = tenths < 0 ? juce::String("-") : juce::String();
    return sign + juce::String(std::abs(tenths) / 10) + "." + juce::String(std::abs(tenths) % 10);
}

juce::String generalText(int tenths)
{
    const auto sign = tenths < 0 ? juce::String("-") : juce::String();
    const int a = std::abs(tenths);
    // Drops the decimal only when it is zero. For example, 250 gives "25", 125 gives "12.5" and -5
    // gives "-0.5".
    return sign + juce::String(a / 10) + (a % 10 != 0 ? "." + juce::String(a % 10) : juce::String());
}
} // namespace

TEST(ValueTexts, FunctionRules)
{
    struct Case
    {
        // Takes the value and a length argument; every case here passes 0 for the length.
        juce::String (*toText)(float, int);
        float value;
        const char* expected;
    };
    // The table covers the edges between formats. Amount keeps one decimal below 10 and drops a
    // zero decimal from 10 up. Nudge puts a plus only on values that round above zero, so 0.04
    // shows "0.0 ms". Tension shows -0.0 as "0 %" with no sign. Crossover moves to kHz with two
    // decimals at 1000.
    const Case cases[] = {
        { amountToText, 0.0f, "0.0 %" },          { amountToText, 9.9f, "9.9 %" },
        { amountToText, 10.0f, "10 %" },          { amountToText, 80.0f, "80 %" },
        { amountToText, 80.5f, "80.5 %" },        { amountToText, 100.0f, "100 %" },
        { nudgeToText, 5.0f, "+5.0 ms" },         { nudgeToText, 0.0f, "0.0 ms" },
        { nudgeToText, 0.1f, "+0.1 ms" },         { nudgeToText, -0.1f, "-0.1 ms" },
        { nudgeToText, -3.2f, "-3.2 ms" },        { nudgeToText, 20.0f, "+20.0 ms" },
        { nudgeToText, 0.04f, "0.0 ms" },         { thresholdToText, -20.0f, "-20.0 dB" },
        { thresholdToText, -60.0f, "-60.0 dB" },  { thresholdToText, 0.0f, "0.0 dB" },
        { tensionToText, 25.0f, "+25 %" },        { tensionToText, 0.1f, "+0.1 %" },
        { tensionToText, 0.0f, "0 %" },           { tensionToText, -0.0f, "0 %" },
        { tensionToText, -12.5f, "-12.5 %" },     { smoothToText, 0.0f, "0 %" },
        { smoothToText, 12.5f, "12.5 %" },        { smoothToText, 100.0f, "100 %" },
        { crossoverToText, 40.0f, "40 Hz" },      { crossoverToText, 150.0f, "150 Hz" },
        { crossoverToText, 999.0f, "999 Hz" },    { crossoverToText, 1000.0f, "1.00 kHz" },
        { crossoverToText, 1250.0f, "1.25 kHz" }, { crossoverToText, 2000.0f, "2.00 kHz" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.toText(c.value, 0), juce::String::fromUTF8(c.expected)) << c.value;
}

// Every legal step of every float parameter, through the parameter as a host
// reads it: the framework's snapping must not leak digits into the texts.
TEST(ValueTexts, EveryStepAsTheHostShowsIt)
{
    UvoAudioProcessor p;
    struct Case
    {
        const char* id;
        int tenthsFrom, tenthsTo;
        juce::String (*expected)(int tenths);
    };
    // Each lambda restates one parameter's format rule in tenths. For amount, t = 99 gives "9.9 %"
    // and t = 805 gives "80.5 %". For nudge, t = 0 gives "0.0 ms" with no plus sign.
    const Case cases[] = {
        { "amount", 0, 1000, [](int t) { return (t < 100 ? decimalText(t) : generalText(t)) + " %"; } },
        { "nudge", -200, 200, [](int t) { return (t > 0 ? "+" : "") + decimalText(t) + " ms"; } },
        { "threshold", -600, 0, [](int t) { return decimalText(t) + " dB"; } },
        { "tension", -1000, 1000, [](int t) { return (t > 0 ? "+" : "") + generalText(t) + " %"; } },
        { "smooth", 0, 1000, [](int t) { return generalText(t) + " %"; } },
    };
    for (const auto& c : cases)
    {
        auto& parameter = param(p, c.id);
        const auto& range = parameter.getNormalisableRange();
        for (int t = c.tenthsFrom; t <= c.tenthsTo; ++t)
        {
            // Snapping and normalising give the float a host would actually hold, so getText must
            // turn it back into the exact tenth. For example, t = 33 becomes 3.3f, is normalised,
            // and must still print as "3.3".
            const float normalised = range.convertTo0to1(range.snapToLegalValue((float) t / 10.0f));
            // ASSERT stops at the first wrong step instead of reporting thousands of failures when
            // one rule breaks.
            ASSERT_EQ(parameter.getText(normalised, 0), c.expected(t)) << c.id << " " << t;
        }
    }
}

TEST(ValueTexts, CrossoverTextsReadBackToTheirValues)
{
    UvoAudioProcessor p;
    auto& crossover = param(p, "crossover");
    const auto& range = crossover.getNormalisableRange();
    for (float hz : { 40.0f, 150.0f, 250.0f, 999.0f, 1000.0f, 1250.0f, 1500.0f, 2000.0f })
    {
        // Each shown crossover text must parse back within 0.5 Hz. That margin is half of the
        // range's 1 Hz interval.
        const auto text = crossover.getText(range.convertTo0to1(hz), 0);
        EXPECT_NEAR(range.convertFrom0to1(crossover.getValueForText(text)), hz, 0.5f) << text;
    }
    struct Typed
    {
        const char* text;
        float hz;
    };
    // Typed input may use a "k" suffix, any letter case for the unit, or a comma as the decimal
    // mark. An out-of-range number such as 99999 lands on the 2000 Hz top of the range.
    for (const auto& t : { Typed { "250", 250.0f }, Typed { "1.5k", 1500.0f }, Typed { "1.50 kHz", 1500.0f },
                           Typed { "2 KHZ", 2000.0f }, Typed { "99999", 2000.0f }, Typed { "1,5 kHz", 1500.0f },
                           Typed { "80 Hz", 80.0f } })
        EXPECT_NEAR(range.convertFrom0to1(crossover.getValueForText(t.text)), t.hz, 0.5f) << t.text;
}

// A host on a French system shows the same texts and reads them back.
TEST(ValueTexts, DecimalPointUnderADecimalCommaLocale)
{
    const ScopedDecimalCommaLocale comma;
    // A null name means no decimal-comma locale could be set, so the test skips instead of passing
    // under the usual point locale.
    if (comma.name() == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed (make deps generates fr_FR.UTF-8)";

    UvoAudioProcessor p;
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { "amount", 9.9f, "9.9 %" },          { "amount", 80.5f, "80.5 %" },   { "nudge", -3.2f, "-3.2 ms" },
        { "threshold", -20.5f, "-20.5 dB" },  { "tension", 12.5f, "+12.5 %" }, { "smooth", 0.3f, "0.3 %" },
        { "crossover", 1250.0f, "1.25 kHz" },
    };
    for (const auto& c : cases)
    {
        auto& parameter = param(p, c.id);
        const auto& range = parameter.getNormalisableRange();
        const auto text = parameter.getText(range.convertTo0to1(c.value), 0);
        EXPECT_EQ(text, juce::String(c.text)) << c.id << " under " << comma.name();
        // The text shown under the comma locale must also read back to the value within 0.01.
        EXPECT_NEAR(range.convertFrom0to1(parameter.getValueForText(text)), c.value, 0.01f) << c.id;
    }
}

TEST(Parameters, LayoutAsTheHostSeesIt)
{
    UvoAudioProcessor p;
    const auto& params = p.getParameters();
    // Eleven parameters in the order of ParamIds::all. The first six carry version hint 1 and the
    // last five carry 2.
    ASSERT_EQ(params.size(), 11);
    const char* names[] = { "Amount",       "Curve",   "Rate",   "Trigger", "Nudge",    "Threshold",
                            "Custom Curve", "Tension", "Smooth", "Band",    "Crossover" };
    const int hints[] = { 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2 };
    for (int i = 0; i < 11; ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(params[i]);
        ASSERT_NE(ranged, nullptr);
        EXPECT_EQ(ranged->getParameterID(), ParamIds::all[i]);
        EXPECT_EQ(ranged->getName(100), names[i]);
        EXPECT_EQ(ranged->getVersionHint(), hints[i]);
        EXPECT_TRUE(ranged->isAutomatable());
    }
    struct Range
    {
        const char* id;
        float start, end, interval, defaultValue;
        const char* label;
    };
    const Range ranges[] = {
        { "amount", 0.0f, 100.0f, 0.1f, 80.0f, "%" },      { "nudge", -20.0f, 20.0f, 0.1f, 0.0f, "ms" },
        { "threshold", -60.0f, 0.0f, 0.1f, -20.0f, "dB" }, { "tension", -100.0f, 100.0f, 0.1f, 0.0f, "%" },
        { "smooth", 0.0f, 100.0f, 0.1f, 0.0f, "%" },       { "crossover", 40.0f, 2000.0f, 1.0f, 150.0f, "Hz" },
    };
    for (const auto& r : ranges)
    {
        auto& parameter = param(p, r.id);
        const auto& range = parameter.getNormalisableRange();
        EXPECT_EQ(range.start, r.start) << r.id;
        EXPECT_EQ(range.end, r.end) << r.id;
        EXPECT_EQ(range.interval, r.interval) << r.id;
        // Only crossover has a skew; every other range here is linear.
        EXPECT_EQ(range.skew, std::string(r.id) == "crossover" ? crossoverSkew() : 1.0f) << r.id;
        EXPECT_FALSE(range.symmetricSkew) << r.id;
        // The default is stored normalised, so it is converted back into the range before it is
        // compared with the plain value.
        EXPECT_NEAR(range.convertFrom0to1(parameter.getDefaultValue()), r.defaultValue, 1e-4f) << r.id;
        EXPECT_EQ(parameter.getLabel(), r.label) << r.id;
    }

    struct Choices
    {
        const char* id;
        juce::StringArray items;
        int defaultIndex;
    };
    const Choices choices[] = {
        { "curve",
          { "Splash", "Snap", "Ripple", "Current", "Ledge", "Twin", "Gate", "Swell", "Drift", "Breath", "Surge",
            "Backwash" },
          2 },
        { "rate",
          { "1/16", "1/8", "1/4 triolet", juce::String::fromUTF8("1/8 point\xc3\xa9"), "1/4", "1/2", "1 mesure" },
          4 },
        { "trigger", { "SYNC", "MIDI", "AUDIO" }, 0 },
        { "band", { "Plein", "Graves", "Aigus" }, 0 },
    };
    for (const auto& c : choices)
    {
        auto& choice = dynamic_cast<juce::AudioParameterChoice&>(param(p, c.id));
        EXPECT_EQ(choice.choices, c.items) << c.id;
        EXPECT_EQ(choice.getIndex(), c.defaultIndex) << c.id;
        EXPECT_EQ(choice.getLabel(), "") << c.id;
    }
    auto& custom = dynamic_cast<juce::AudioParameterBool&>(param(p, "custom"));
    EXPECT_FALSE(custom.get());
    EXPECT_EQ(static_cast<juce::AudioProcessorParameter&>(custom).getDefaultValue(), 0.0f);
    // The curve default index is 2, which is the third item, "Ripple".
    EXPECT_EQ(param(p, "curve").getCurrentValueAsText(), "Ripple");
}

TEST(Parameters, CrossoverSkewPutsTwoHundredFiftyHertzAtMidTravel)
{
    // With this skew, 0.5 maps to 40 + 1960 × 0.5^(1/0.3103) ≈ 40 + 210 = 250 Hz. By the same
    // formula, 0.25 gives about 40 + 22.5 = 62.5 Hz.
    EXPECT_NEAR(crossoverSkew(), 0.3103284f, 1e-6f);
    UvoAudioProcessor p;
    const auto& range = param(p, "crossover").getNormalisableRange();
    EXPECT_NEAR(range.convertFrom0to1(0.5f), 250.0f, 0.01f);
    EXPECT_NEAR(range.convertFrom0to1(0.25f), 62.5f, 0.01f);
    EXPECT_NEAR(range.convertFrom0to1(0.75f), 816.0f, 1.0f);
    EXPECT_NEAR(range.convertTo0to1(150.0f), 0.409f, 0.001f);
}

TEST(Snapshot, FreshInstanceGivesTheDefaults)
{
    UvoAudioProcessor p;
    const auto s = p.getParams();
    // The snapshot holds amount as a fraction of 100, and the default of 80 reads back as exactly
    // 0.79999995f.
    EXPECT_EQ(s.amount, 0.79999995f);
    EXPECT_EQ(s.curve, 2);
    EXPECT_EQ(s.rate, 4);
    EXPECT_EQ(s.trigger, 0);
    EXPECT_EQ(s.nudgeMs, 0.0f);
    EXPECT_EQ(s.thresholdDb, -20.0f);
    EXPECT_FALSE(s.custom);
    EXPECT_EQ(s.tension, 0.0f);
    EXPECT_EQ(s.smooth, 0.0f);
}

TEST(Snapshot, ConvertsRawValues)
{
    UvoAudioProcessor p;
    setRawParameter(p, ParamIds::amount, 100.0f);
    setRawParameter(p, ParamIds::rate, 2.5f); // halves away from zero
    setRawParameter(p, ParamIds::tension, -50.0f);
    // A raw value of 0.5 for the boolean reads as off; only the raw value 1.0 reads as on in this
    // test.
    setRawParameter(p, ParamIds::custom, 0.5f);
    auto s = p.getParams();
    // Raw amount 100 becomes 1.0 and raw tension -50 becomes -0.5, so both percentages reach the
    // snapshot as fractions.
    EXPECT_EQ(s.amount, 1.0f);
    EXPECT_EQ(s.rate, 3);
    EXPECT_EQ(s.tension, -0.5f);
    EXPECT_FALSE(s.custom);
    setRawParameter(p, ParamIds::custom, 1.0f);
    EXPECT_TRUE(p.getParams().custom);
}

TEST(Snapshot, NonFiniteRawValueReadsAsTheDefault)
{
    UvoAudioProcessor p;
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (float v : bad)
    {
        // Every parameter is given the same bad raw value at once, so one pass shows that each
        // snapshot field falls back on its own.
        for (const auto* id : ParamIds::all)
            setRawParameter(p, id, v);
        const auto s = p.getParams();
        // A fresh processor serves as the reference, so the expected defaults come from the code
        // rather than being written out again.
        const auto d = UvoAudioProcessor().getParams();
        EXPECT_EQ(s.amount, d.amount);
        EXPECT_EQ(s.curve, d.curve);
        EXPECT_EQ(s.rate, d.rate);
        EXPECT_EQ(s.trigger, d.trigger);
        EXPECT_EQ(s.nudgeMs, d.nudgeMs);
        EXPECT_EQ(s.thresholdDb, d.thresholdDb);
        EXPECT_EQ(s.custom, d.custom);
        EXPECT_EQ(s.tension, d.tension);
        EXPECT_EQ(s.smooth, d.smooth);
    }
}
