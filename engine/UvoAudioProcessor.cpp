/*
 * Connects the host to the gain engine and the band splitter. The constructor binds each
 * parameter's raw value, renders the default custom curve and prepares both stages at 48 kHz. For
 * each block, processBlock gathers the side-chain pointers, the transport, one parameter snapshot,
 * the acquired curve table and the note-on offsets into a PumpBlockInput. It calls beginBlock
 * once, then walks the block in chunks of up to maxChunkSize samples. For each chunk the engine
 * fills gainBuffer and, in the same pass, the splitter or a plain multiply applies it. The bypass
 * path only stops the engine and clears MIDI and surplus outputs.
 */
#include "engine/UvoAudioProcessor.h"

#include "engine/EngineRules.h"

#include <cmath>

namespace
{
// A raw parameter value that is not finite (a corrupt state can carry "nan")
// reads as the parameter's default.
float rawOr(const std::atomic<float>* raw, float fallback) noexcept
{
    // A missing parameter pointer yields the fallback directly. A loaded value is still checked,
    // so a stored NaN or infinity also becomes the fallback.
    const float v = raw != nullptr ? raw->load(std::memory_order_relaxed) : fallback;
    return std::isfinite(v) ? v : fallback;
}

// Halves away from zero; the value is finite here.
int32_t roundHalfAway(float v) noexcept { return (int32_t) std::lround(v); }

// Rounds, then clamps to 0..2. For example 2.6 rounds to 3 and becomes 2, and -0.5 rounds to -1
// and becomes 0.
int32_t bandIndex(float raw) noexcept { return juce::jlimit(0, 2, roundHalfAway(raw)); }
} // namespace

UvoAudioProcessor::UvoAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)
                               .withInput("Sidechain", juce::AudioChannelSet::stereo(), true)),
      apvts(*this, nullptr, "UVO", createParameterLayout())
{
    // Index i of this array is bound to ParamIds::all[i], so this list must stay in the same order
    // as that table.
    std::atomic<float>** raws[] = { &amountParam, &curveParam,     &rateParam,     &triggerParam,
                                    &nudgeParam,  &thresholdParam, &customParam,   &tensionParam,
                                    &smoothParam, &bandParam,      &crossoverParam };
    static_assert(ParamIds::count == numEditorParams);
    for (int i = 0; i < ParamIds::count; ++i)
    {
        *raws[i] = apvts.getRawParameterValue(ParamIds::all[i]);
        rawValues[i] = *raws[i];
        parameterObjects[i] = apvts.getParameter(ParamIds::all[i]);
        jassert(parameterObjects[i] != nullptr);
        // The default is stored in the parameter's own units (denormalised from 0..1) so that
        // parameterValue can return it in place of a non-finite raw value.
        defaultValues[i] = parameterObjects[i]->convertFrom0to1(parameterObjects[i]->getDefaultValue());
    }

    customShape = Uvo::defaultShape();
    undoStack.reserve(undoCapacity + 1); // + 1: the entry of an open gesture
    redoStack.reserve(undoCapacity + 1);
    // Renders the default curve before any block runs, so the first acquire on the audio thread
    // finds a rendered table.
    renderCustomTable();
    // Gives the engine and the splitter valid state before the host calls prepareToPlay.
    engine.prepare(48000.0);
    splitter.prepare(48000.0);
}

UvoAudioProcessor::~UvoAudioProcessor() = default;

const juce::String UvoAudioProcessor::getName() const { return "Uvo"; }

void UvoAudioProcessor::prepareToPlay(double newSampleRate, int)
{
    sampleRate = PumpEngine::usableSampleRate(newSampleRate);

    engine.prepare(sampleRate);
    splitter.prepare(sampleRate);

    // Band and crossover fall back to band 0 and the default crossover when their raw values are
    // missing or not finite.
    splitter.settle(bandIndex(rawOr(bandParam, 0.0f)), rawOr(crossoverParam, EngineRules::defaultCrossoverHz));
}

void UvoAudioProcessor::releaseResources() {}

void UvoAudioProcessor::clearSurplusOutputChannels(juce::AudioBuffer<float>& buffer) const noexcept
{
    // Only output channels beyond the main input count are cleared. For example, a mono input with
    // a stereo output clears channel 1, which carries no input.
    const int mainIn = getMainBusNumInputChannels();
    const int mainOut = std::min(getMainBusNumOutputChannels(), buffer.getNumChannels());
    for (int ch = mainIn; ch < mainOut; ++ch)
        buffer.clear(ch, 0, buffer.getNumSamples());
}

int UvoAudioProcessor::collectNoteOns(const juce::MidiBuffer& midi, int numSamples) noexcept
{
    // Read the raw bytes: building a juce::MidiMessage could allocate (long sysex).
    const int last = std::max(0, numSamples - 1);
    int count = 0;
    for (const auto meta : midi)
    {
        // Note-ons beyond noteOnCapacity are dropped for this block.
        if (count >= noteOnCapacity)
            break;
        // A note-on with velocity 0 counts as a note-off and does not trigger. Clamping keeps the
        // buffer's time order, so the offsets stay non-decreasing as PumpBlockInput requires.
        if (meta.numBytes >= 3 && (meta.data[0] & 0xf0) == 0x90 && meta.data[2] != 0)
            noteOnOffsets[count++] = juce::jlimit(0, last, meta.samplePosition);
    }
    return count;
}

void UvoAudioProcessor::applyPlainGains(juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept
{
    const int channels = std::min(getMainBusNumOutputChannels(), buffer.getNumChannels());
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::multiply(buffer.getWritePointer(ch, start), gainBuffer, numSamples);
}

void UvoAudioProcessor::applyBandPath(juce::AudioBuffer<float>& buffer, int start, int numSamples,
                                      float crossoverTarget) noexcept
{
    // The first two channels of the main output; further ones are left alone.
    const int channels = std::min({ getMainBusNumOutputChannels(), buffer.getNumChannels(), 2 });
    // A layout with no main output channels leaves the audio untouched.
    if (channels <= 0)
        return;
    float* left = buffer.getWritePointer(0, start);
    // A mono output passes a null right channel to the splitter.
    float* right = channels > 1 ? buffer.getWritePointer(1, start) : nullptr;
    splitter.processBandPath(left, right, gainBuffer, numSamples, crossoverTarget);
}

void UvoAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    clearSurplusOutputChannels(buffer);

    PumpBlockInput input;

    // Side-chain: its first two channels at most.
    if (getBusCount(true) > 1)
        if (auto* bus = getBus(true, 1); bus != nullptr && bus->isEnabled())
        {
            // available guards against a buffer that holds fewer channels than the bus reports, so
            // no read pointer runs past the buffer.
            const int first = bus->getChannelIndexInProcessBlockBuffer(0);
            const int available = std::max(0, buffer.getNumChannels() - first);
            input.numSidechainChannels = std::min({ 2, bus->getNumberOfChannels(), available });
            for (int ch = 0; ch < input.numSidechainChannels; ++ch)
                input.sidechain[ch] = buffer.getReadPointer(first + ch);
        }
    // Set every block, so the editor sees the side-chain drop out as soon as the bus is disabled.
    sidechainActive.store(input.numSidechainChannels > 0, std::memory_order_relaxed);

    // Host position; values that are not finite count as absent.
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            input.transport = PumpTransport::fromPositionInfo(*position);
    // Only usable tempos are stored; without one, the editor keeps the last good tempo.
    if (input.transport.hasUsableTempo())
        lastHostBpm.store(input.transport.bpm, std::memory_order_relaxed);

    input.params = getParams();
    // The acquired slot must stay valid until the block's last chunk has been processed.
    input.customTable = &tableExchange.acquire();

    input.numNoteOns = collectNoteOns(midi, numSamples);
    input.noteOnOffsets = noteOnOffsets;
    // The note-ons have been copied out and no MIDI is produced, so the buffer is emptied.
    midi.clear();

    // Band: a change starts a 40 ms crossfade; the crossover is read once for
    // the whole block.
    splitter.changeBand(bandIndex(rawOr(bandParam, 0.0f)));
    const float crossoverTarget = rawOr(crossoverParam, EngineRules::defaultCrossoverHz);

    // Must come before any processChunk, because the chunks read the block input and move through
    // it from sample 0.
    engine.beginBlock(input, numSamples);

    // A block of 2500 samples runs as chunks of 1024, 1024 and 452.
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int length = std::min(chunkLength, numSamples - start);
        // gainBuffer holds only the current chunk's gains, so they are applied before the next
        // chunk overwrites them.
        engine.processChunk(start, length, gainBuffer);

        // While a band crossfade runs or a band is chosen the splitter applies
        // the gains; the settled whole-signal mix multiplies them directly.
        if (splitter.needsBandPath())
            applyBandPath(buffer, start, length, crossoverTarget);
        else
            applyPlainGains(buffer, start, length);
    }
}

void UvoAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The gain returns to 1 and the audio passes through unprocessed.
    engine.stop();
    midi.clear();
    clearSurplusOutputChannels(buffer);
}

double UvoAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool UvoAudioProcessor::acceptsMidi() const { return true; }
bool UvoAudioProcessor::producesMidi() const { return false; }

bool UvoAudioProcessor::hasEditor() const { return true; }

// One program. Hosts and validators list it, and an empty program name is
// refused by VST3 conformance checks, so it carries the product's name.
int UvoAudioProcessor::getNumPrograms() { return 1; }
int UvoAudioProcessor::getCurrentProgram() { return 0; }
void UvoAudioProcessor::setCurrentProgram(int) {}
const juce::String UvoAudioProcessor::getProgramName(int) { return "Uvo"; }
void UvoAudioProcessor::changeProgramName(int, const juce::String&) {}

bool UvoAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto mainOut = layouts.getMainOutputChannelSet();
    if (mainOut != juce::AudioChannelSet::mono() && mainOut != juce::AudioChannelSet::stereo())
        return false;
    // Main input and output must share one layout, mono or stereo.
    if (layouts.getMainInputChannelSet() != mainOut)
        return false;
    if (layouts.inputBuses.size() > 1)
    {
        const auto& sidechain = layouts.inputBuses.getReference(1);
        // An empty side-chain bus (disabled) is accepted; an enabled one must be mono or stereo.
        if (sidechain.size() > 0 && sidechain != juce::AudioChannelSet::mono()
            && sidechain != juce::AudioChannelSet::stereo())
            return false;
    }
    return true;
}

ParamSnapshot UvoAudioProcessor::getParams() const noexcept
{
    const ParamSnapshot defaults;
    ParamSnapshot s;
    // Amount is stored in percent and read as a fraction. The default is scaled up so that the
    // same factor of 0.01 restores it.
    s.amount = rawOr(amountParam, defaults.amount * 100.0f) * 0.01f;
    s.curve = roundHalfAway(rawOr(curveParam, (float) defaults.curve));
    s.rate = roundHalfAway(rawOr(rateParam, (float) defaults.rate));
    s.trigger = roundHalfAway(rawOr(triggerParam, (float) defaults.trigger));
    s.nudgeMs = rawOr(nudgeParam, defaults.nudgeMs);
    s.thresholdDb = rawOr(thresholdParam, defaults.thresholdDb);
    // Read as a switch: any raw value above 0.5 turns the custom curve on.
    s.custom = rawOr(customParam, 0.0f) > 0.5f;
    s.tension = rawOr(tensionParam, 0.0f) * 0.01f;
    s.smooth = rawOr(smoothParam, 0.0f) * 0.01f;
    return s;
}

juce::RangedAudioParameter& UvoAudioProcessor::parameter(EditorParam which)
{
    return *parameterObjects[(size_t) which];
}

float UvoAudioProcessor::parameterValue(EditorParam which) const noexcept
{
    const auto index = (size_t) which;
    // Falls back to the default in the parameter's units when the raw value is missing or not
    // finite.
    return rawOr(rawValues[index], defaultValues[index]);
}

void UvoAudioProcessor::setParameterValue(EditorParam which, float value)
{
    setParameterByName(ParamIds::all[(size_t) which], value);
}

double UvoAudioProcessor::engineTempo() const noexcept
{
    return EngineRules::tempoFor(lastHostBpm.load(std::memory_order_relaxed));
}

void UvoAudioProcessor::setGridDivisions(int32_t divisions)
{
    // Out-of-range grids clamp to 0..maxGridDivisions; the stored value stands alone, so a relaxed
    // store suffices.
    gridDivisions.store(juce::jlimit(0, EngineRules::maxGridDivisions, divisions), std::memory_order_relaxed);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new UvoAudioProcessor(); }
