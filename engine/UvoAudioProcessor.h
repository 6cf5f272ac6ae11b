#pragma once

#include "engine/ParamSnapshot.h"
#include "engine/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

class UvoAudioProcessor : public juce::AudioProcessor
{
public:
    UvoAudioProcessor();
    ~UvoAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // One reading of the first nine parameters; allocates nothing, locks nothing.
    ParamSnapshot getParams() const noexcept;

    static constexpr int chunkLength = 1024;
    static constexpr int noteOnCapacity = 512;

    juce::AudioProcessorValueTreeState apvts;

    float gainBuffer[chunkLength] {};
    int32_t noteOnOffsets[noteOnCapacity] {};
    std::atomic<bool> sidechainActive { false };
    std::atomic<double> lastHostBpm { 120.0 };

    float bandWeights[3] { 1.0f, 0.0f, 0.0f };
    float bandWeightSteps[3] { 0.0f, 0.0f, 0.0f };
    int32_t bandRampSamplesLeft = 0;
    int32_t bandRampLength = 1920;
    int32_t currentBand = 0;
    float smoothedCrossover = 150.0f;
    float crossoverGlideCoef = 0.01f;

    double sampleRate = 48000.0;

    int32_t gridDivisions = 8;

    std::atomic<float>* amountParam = nullptr;
    std::atomic<float>* curveParam = nullptr;
    std::atomic<float>* rateParam = nullptr;
    std::atomic<float>* triggerParam = nullptr;
    std::atomic<float>* nudgeParam = nullptr;
    std::atomic<float>* thresholdParam = nullptr;
    std::atomic<float>* customParam = nullptr;
    std::atomic<float>* tensionParam = nullptr;
    std::atomic<float>* smoothParam = nullptr;
    std::atomic<float>* bandParam = nullptr;
    std::atomic<float>* crossoverParam = nullptr;

private:
    void clearSurplusOutputChannels(juce::AudioBuffer<float>& buffer) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UvoAudioProcessor)
};
