// The curve view's paint at its design size, beside a baseline measured in the same run:
// drawing one cached image of the view's size. Two cases: a paint while the playhead moves
// (both layers cached; liquid, pulse and playhead drawn live) and a paint that rebuilds the
// display values and paths with smoothing (and so re-renders the curve layer).
#include "editor/curve/CurveView.h"
#include "editor/look/UiCaches.h"
#include "engine/UvoAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr int viewWidth = 620;
constexpr int viewHeight = 222;

struct ViewRig
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    UiCacheGuard caches;
    std::unique_ptr<UvoAudioProcessor> processor = std::make_unique<UvoAudioProcessor>();
    std::unique_ptr<CurveView> view;
    juce::Image target { juce::Image::ARGB, viewWidth, viewHeight, true };
    juce::AudioBuffer<float> buffer { 2, 64 };
    juce::MidiBuffer midi;

    ViewRig()
    {
        processor->prepareToPlay(48000.0, 64);
        processor->apvts.getRawParameterValue("trigger")->store(0.0f); // SYNC with no host: runs freely
        view = std::make_unique<CurveView>(*processor);
        view->setSize(viewWidth, viewHeight);
        view->refreshFromProcessor();
        buffer.clear();
    }

    ~ViewRig() { view.reset(); }

    // One editor tick: a block of audio moves the engine on, then the view refreshes.
    void advance()
    {
        buffer.clear();
        processor->processBlock(buffer, midi);
        view->refreshFromProcessor();
    }
};

void BM_Baseline_DrawCachedImage(benchmark::State& state)
{
    ViewRig rig;
    juce::Image cached(juce::Image::ARGB, viewWidth, viewHeight, true);
    {
        juce::Graphics g(cached);
        g.fillAll(juce::Colour(0x80204050u));
    }
    juce::Graphics g(rig.target);
    for (auto _ : state)
    {
        g.drawImageAt(cached, 0, 0);
        benchmark::DoNotOptimize(rig.target.getPixelData());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_DrawCachedImage)->Name("CurveViewPaint/baseline_draw_cached_image");

void BM_PaintWhilePlayheadMoves(benchmark::State& state)
{
    ViewRig rig;
    rig.processor->apvts.getRawParameterValue("smooth")->store(30.0f);
    rig.advance();
    juce::Graphics g(rig.target);
    rig.view->paint(g); // builds the paths and both layers once
    int layerRenders = 0, stills = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        const float before = rig.view->getLastPhase();
        rig.advance();
        const auto& v = *rig.view;
        stills += v.getLastPhase() == before ? 1 : 0;
        layerRenders += (v.arePathsDirty() || v.isGridLayerDirty() || v.isOverlayLayerDirty()) ? 1 : 0;
        state.ResumeTiming();
        rig.view->paint(g);
        benchmark::ClobberMemory();
    }
    if (layerRenders > 0)
        state.SkipWithError("a layer was re-rendered while only the playhead moved");
    else if (stills > 0)
        state.SkipWithError("the playhead did not move");
}
BENCHMARK(BM_PaintWhilePlayheadMoves)->Name("CurveViewPaint/playhead_moving_layers_cached");

void BM_PaintRebuildingSmoothedPaths(benchmark::State& state)
{
    ViewRig rig;
    auto* smooth = rig.processor->apvts.getRawParameterValue("smooth");
    juce::Graphics g(rig.target);
    bool flip = false;

    for (auto _ : state)
    {
        state.PauseTiming();
        smooth->store(flip ? 30.0f : 30.1f); // 0.001 apart: beyond the refresh threshold
        flip = !flip;
        rig.advance();
        state.ResumeTiming();
        rig.view->paint(g);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaintRebuildingSmoothedPaths)->Name("CurveViewPaint/rebuild_paths_smoothed");
} // namespace
