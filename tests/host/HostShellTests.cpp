/*
 * Loads the built plug-in through the host fixture and checks what a host sees: the factory's
 * identity against the version in CMakeLists.txt, which bus layouts it accepts, the eleven
 * parameters and the bypass with their default texts, audio passing untouched at zero Amount and
 * under bypass, saved state restored into a fresh instance, and an editor that opens and closes.
 * Each test loads its own instance with host::load, so no state carries from one test to the next.
 */
#include "host/HostFixture.h"

namespace
{
using Set = juce::AudioChannelSet;

// The output bus always copies the main input, so each case varies only main and sidechain; a
// layout whose output differs from main has to be built by hand, as at the end of BusesAndLayouts.
juce::AudioProcessor::BusesLayout layout(Set main, Set sidechain)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add(main);
    l.inputBuses.add(sidechain);
    l.outputBuses.add(main);
    return l;
}

// The version written once, in CMake's project(): what hosts see must be that.
juce::String projectVersion()
{
    const auto cmake = juce::File(UVO_SOURCE_DIR).getChildFile("CMakeLists.txt").loadFileAsString();
    // Takes the text after the project() marker up to the next space, so "project(Uvo VERSION
    // 1.2.3 LANGUAGES CXX)" gives "1.2.3".
    return cmake.fromFirstOccurrenceOf("project(Uvo VERSION ", false, false).upToFirstOccurrenceOf(" ", false, false);
}
} // namespace

TEST(HostShell, IdentityAsTheFactoryReportsIt)
{
    const auto d = host::describe();
    EXPECT_EQ(d.name, "Uvo");
    EXPECT_EQ(d.manufacturerName, "BRESK Darariv");
    EXPECT_EQ(d.version, projectVersion());
    // Fails if both sides are empty, which the equality check above would let pass.
    EXPECT_TRUE(d.version.matchesWildcard("*.*.*", false)) << d.version;
    EXPECT_EQ(d.category, "Fx|Dynamics");
    EXPECT_EQ(d.pluginFormatName, "VST3");
    EXPECT_FALSE(d.isInstrument);
}

TEST(HostShell, BusesAndLayouts)
{
    auto plugin = host::load();
    ASSERT_NE(plugin, nullptr);
    ASSERT_EQ(plugin->getBusCount(true), 2);
    ASSERT_EQ(plugin->getBusCount(false), 1);
    EXPECT_EQ(plugin->getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(plugin->getBus(true, 1)->getName(), "Sidechain");
    EXPECT_EQ(plugin->getBus(false, 0)->getName(), "Output");
    EXPECT_TRUE(plugin->acceptsMidi());
    EXPECT_FALSE(plugin->producesMidi());

    struct Case
    {
        Set main, sidechain;
        bool accepted;
    };
    // Mono or stereo main with mono, stereo or disabled sidechain is accepted; LCR on either bus
    // is refused.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },     { Set::stereo(), Set::mono(), true },
        { Set::stereo(), Set::disabled(), true },   { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::createLCR(), false }, { Set::createLCR(), Set::stereo(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(plugin->checkBusesLayoutSupported(layout(c.main, c.sidechain)), c.accepted)
            << c.main.getDescription() << " sc " << c.sidechain.getDescription();

    juce::AudioProcessor::BusesLayout monoInStereoOut;
    monoInStereoOut.inputBuses.add(Set::mono());
    monoInStereoOut.inputBuses.add(Set::stereo());
    monoInStereoOut.outputBuses.add(Set::stereo());
    EXPECT_FALSE(plugin->checkBusesLayoutSupported(monoInStereoOut));
}

TEST(HostShell, ElevenParametersWithNamesDefaultsAndTexts)
{
    auto plugin = host::load();
    ASSERT_NE(plugin, nullptr);
    const auto& params = plugin->getParameters();

    struct Expected
    {
        const char* name;
        const char* defaultText;
    };
    const Expected expected[] = {
        { "Amount", "80 %" },  { "Curve", "Ripple" },       { "Rate", "1/4" },           { "Trigger", "SYNC" },
        { "Nudge", "0.0 ms" }, { "Threshold", "-20.0 dB" }, { "Custom Curve", nullptr }, { "Tension", "0 %" },
        { "Smooth", "0 %" },   { "Band", "Plein" },         { "Crossover", "150 Hz" },
    };
    // The eleven, in order, then the client's own bypass.
    ASSERT_EQ(params.size(), 12);
    // Only the first eleven are compared with the table; index 11 is the client's bypass, checked
    // on its own below.
    for (int i = 0; i < 11; ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(params[i]->getName(100), expected[i].name);
        EXPECT_TRUE(params[i]->isAutomatable());
        // "Custom Curve" has no default text here, so only its name, automation flag and value are
        // checked.
        if (expected[i].defaultText != nullptr)
        {
            EXPECT_EQ(params[i]->getText(params[i]->getDefaultValue(), 100), expected[i].defaultText);
        }
        // A freshly loaded instance must hold every default.
        EXPECT_EQ(params[i]->getValue(), params[i]->getDefaultValue());
    }
    EXPECT_EQ(plugin->getBypassParameter(), params[11]);

    // Value texts across the boundary and back.
    auto* crossover = params[10];
    EXPECT_EQ(crossover->getText(crossover->getValueForText("1.25 kHz"), 100), "1.25 kHz");
    // A bare number is parsed without its unit and printed back with "Hz" added.
    EXPECT_EQ(crossover->getText(crossover->getValueForText("999"), 100), "999 Hz");
    auto* rate = params[2];
    // Built from UTF-8 bytes so that the non-ASCII choice name reaches the parameter the same way
    // whatever the source file's encoding.
    const auto dotted = juce::String::fromUTF8("1/8 point\xc3\xa9");
    EXPECT_EQ(rate->getText(rate->getValueForText(dotted), 100), dotted);
}

TEST(HostShell, AudioPassesUnchangedAtZeroAmount)
{
    auto plugin = host::load();
    ASSERT_NE(plugin, nullptr);
    host::setPlain(*plugin, "Amount", "0");
    plugin->prepareToPlay(48000.0, 512);

    // Two main and two sidechain channels; only channels 0 and 1 are checked because the output
    // bus is the main pair. The fixed seed of 3 gives the same noise on every run.
    juce::AudioBuffer<float> buffer(4, 512);
    juce::Random random(3);
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 512; ++i)
            buffer.setSample(ch, i, random.nextFloat() * 2.0f - 1.0f);
    const juce::AudioBuffer<float> input(buffer);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        // Each block starts from the same input, and the comparison is exact, so any gain other
        // than 1 fails.
        buffer.makeCopyOf(input);
        plugin->processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ(buffer.getSample(ch, i), input.getSample(ch, i)) << block << " " << ch << " " << i;
    }
}

TEST(HostShell, BypassedBlockPassesAudioWhileAProcessedOneDips)
{
    auto plugin = host::load();
    ASSERT_NE(plugin, nullptr);
    host::setPlain(*plugin, "Amount", "100");
    host::TestPlayHead playHead;
    playHead.info = host::playingAt(120.0);
    plugin->setPlayHead(&playHead);
    plugin->prepareToPlay(48000.0, 256);

    juce::AudioBuffer<float> buffer(4, 256);
    juce::MidiBuffer midi;
    const auto fill = [&]
    {
        for (int ch = 0; ch < 4; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 0.5f, 256);
    };

    // Processed: the beat at sample 0 starts a full dip.
    fill();
    plugin->processBlock(buffer, midi);
    // At 120 BPM the beat falls on sample 0, so sample 200 lies inside a full dip and 0.5 must
    // fall below 0.05.
    EXPECT_LT(std::abs(buffer.getSample(0, 200)), 0.05f);

    // Bypassed through the host's bypass: every sample of the main bus as it was.
    fill();
    // A note is queued so the check below can show that bypassed processing empties the MIDI
    // buffer.
    midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 100), 17);
    plugin->processBlockBypassed(buffer, midi);
    ASSERT_NE(plugin->getBypassParameter(), nullptr);
    // Bypassing through processBlockBypassed shows on the bypass parameter as 1.
    EXPECT_EQ(plugin->getBypassParameter()->getValue(), 1.0f);
    EXPECT_TRUE(midi.isEmpty());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(buffer.getSample(ch, i), 0.5f) << ch << " " << i;

    // The plug-in still points at the local play head, so it is detached before the play head goes
    // out of scope.
    plugin->setPlayHead(nullptr);
}

TEST(HostShell, StateSavedByTheHostRestoresIntoAFreshInstance)
{
    juce::MemoryBlock saved;
    {
        // The first instance lives in its own scope and is destroyed before the fresh one loads,
        // so the restore cannot lean on it.
        auto plugin = host::load();
        ASSERT_NE(plugin, nullptr);
        host::setPlain(*plugin, "Amount", "42.5");
        host::setPlain(*plugin, "Rate", "1/2");
        host::setPlain(*plugin, "Crossover", "1.25 kHz");
        host::setPlain(*plugin, "Band", "Aigus");
        plugin->getStateInformation(saved);
    }
    ASSERT_GT(saved.getSize(), 8u);

    auto fresh = host::load();
    ASSERT_NE(fresh, nullptr);
    fresh->setStateInformation(saved.getData(), (int) saved.getSize());
    const auto text = [&](const char* name)
    {
        auto* p = host::findParameter(*fresh, name);
        // A missing parameter shows up as "<missing>" in the failure message.
        return p != nullptr ? p->getCurrentValueAsText() : juce::String("<missing>");
    };
    EXPECT_EQ(text("Amount"), "42.5 %");
    EXPECT_EQ(text("Rate"), "1/2");
    EXPECT_EQ(text("Crossover"), "1.25 kHz");
    EXPECT_EQ(text("Band"), "Aigus");
}

TEST(HostShell, EditorOpensAndClosesThroughTheHost)
{
    auto plugin = host::load();
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(plugin->hasEditor());
    for (int round = 0; round < 2; ++round)
    {
        // Each round destroys the editor before the next createEditorIfNeeded, so the second round
        // tests creating an editor again after the first one is gone.
        std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        EXPECT_GT(editor->getWidth(), 0);
        EXPECT_GT(editor->getHeight(), 0);
        editor.reset();
    }
}
