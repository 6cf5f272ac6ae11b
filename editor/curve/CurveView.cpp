#include "editor/curve/CurveView.h"

#include "engine/UvoAudioProcessor.h"

#include <cmath>

CurveView::CurveView(UvoAudioProcessor& p)
    : processor(p), smoothedTable(std::make_unique<Uvo::CurveTable>()),
      scratchTable(std::make_unique<Uvo::CurveTable>()), customTableCopy(std::make_unique<VersionedTable>())
{
    setOpaque(false);
}

CurveView::~CurveView() = default;

void CurveView::mouseMove(const juce::MouseEvent&) {}
void CurveView::mouseExit(const juce::MouseEvent&) {}
void CurveView::mouseDown(const juce::MouseEvent&) {}
void CurveView::mouseDrag(const juce::MouseEvent&) {}
void CurveView::mouseUp(const juce::MouseEvent&) {}
void CurveView::mouseDoubleClick(const juce::MouseEvent&) {}
void CurveView::paint(juce::Graphics&) {}

void CurveView::resized()
{
    gridLayerDirty = true;
    pathsDirty = true;
}

bool CurveView::refreshFromProcessor() { return false; }

void CurveView::setEditMode(bool on) { editMode = on; }

void CurveView::setOverlayText(const juce::String& text) { overlayText = text; }

juce::Rectangle<float> CurveView::plotArea() const noexcept
{
    const float w = (float) juce::jmax(getWidth() - 28, 0);
    const float h = (float) juce::jmax(juce::jmax(getHeight() - 32, 0) - 6, 0);
    return { plotLeft, plotTop, w, h };
}

juce::Point<float> CurveView::toScreen(float x, float y) const noexcept
{
    const auto plot = plotArea();
    return { plotLeft + plot.getWidth() * x, plotTop + plot.getHeight() - plot.getHeight() * y };
}

juce::Point<float> CurveView::fromScreen(juce::Point<float>) const noexcept { return {}; }
float CurveView::snapX(float x, bool) const noexcept { return x; }
float CurveView::snapY(float y, bool) const noexcept { return y; }
CurveView::Hit CurveView::hitTestCurve(juce::Point<float>) const { return {}; }
juce::Point<float> CurveView::playheadPoint(float) const noexcept { return {}; }
float CurveView::playheadPhase(float displayPhase) noexcept
{
    return displayPhase < 0.0f ? 1.0f : juce::jmin(displayPhase, 1.0f);
}
bool CurveView::handlePosition(const Uvo::ShapeData&, int, juce::Point<float>&) const noexcept { return false; }
void CurveView::computeDisplayValues() {}
void CurveView::rebuildPaths() {}
void CurveView::paintGridLayer(float) {}
void CurveView::paintOverlayLayer(float) {}
void CurveView::paintLiquid(juce::Graphics&) {}
void CurveView::paintPulse(juce::Graphics&) {}
void CurveView::paintPlayhead(juce::Graphics&) {}
void CurveView::paintHandles(juce::Graphics&) {}
void CurveView::paintPoints(juce::Graphics&) {}
void CurveView::commitShape(const Uvo::ShapeData&) {}
void CurveView::grab(int, int, juce::Point<float>) {}
void CurveView::prepareLayerImage(juce::Image&, float) const {}
