#include "editor/widgets/CurveStrip.h"

#include "engine/UvoAudioProcessor.h"

CurveStrip::CurveStrip(UvoAudioProcessor* p) : processor(p) { setMouseCursor(juce::MouseCursor::PointingHandCursor); }

CurveStrip::~CurveStrip() = default;

bool CurveStrip::refreshFromProcessor() { return false; }

juce::Rectangle<float> CurveStrip::cellBounds(int) const { return {}; }

int CurveStrip::cellAt(juce::Point<float>) const { return -1; }

void CurveStrip::mouseMove(const juce::MouseEvent&) {}
void CurveStrip::mouseExit(const juce::MouseEvent&) {}
void CurveStrip::mouseDown(const juce::MouseEvent&) {}
void CurveStrip::paint(juce::Graphics&) {}
