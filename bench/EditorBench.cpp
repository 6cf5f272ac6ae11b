// One second of editor time, headless: 60 ticks of the refresh timer, each followed by the
// paint of exactly what it asked to repaint (recorded by a stand-in window peer), while the
// engine plays and moves its display values. The manual time is the message thread's work
// only (the audio processing between ticks is left out), so the time per iteration in seconds
// is the share of one core the open editor costs. Beside it, the same-run baseline: 60 draws
// of one cached full-panel image, the least a 60 Hz redraw of the window could cost. Frames
// are painted as JUCE paints a window on X11 (an ARGB image, every dirty rectangle cleared
// first); what stays out is the window system itself: the image put to the X server, the
// event loop's wake-ups and the timers' messages (see bench/window for the real window).

#include "editor/UvoAudioProcessorEditor.h"
#include "editor/look/UiCaches.h"
#include "engine/UvoAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
void ensureJuceGui()
{
    // Lives for the whole run; the process ends without tearing JUCE down.
    static auto* gui = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused(gui);
}

// A window peer that only records the areas the components ask to repaint.
class RecordingPeer : public juce::ComponentPeer
{
public:
    RecordingPeer(juce::Component& c, int flags) : juce::ComponentPeer(c, flags) {}

    void* getNativeHandle() const override { return nullptr; }
    void setVisible(bool) override {}
    void setTitle(const juce::String&) override {}
    void setBounds(const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal(juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal(juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;
    void setMinimised(bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon(const juce::Image&) override {}
    bool contains(juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains(p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop(bool) override { return false; }
    void toFront(bool) override {}
    void toBehind(juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void textInputRequired(juce::Point<int>, juce::TextInputTarget&) override {}
    void repaint(const juce::Rectangle<int>& area) override { dirty.add(area); }
    void performAnyPendingRepaintsNow() override {}
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {}; }

    juce::Rectangle<int> bounds;
    juce::RectangleList<int> dirty;
};

// The editor in a top-level component whose peer records repaints instead of showing them.
struct HeadlessWindow : juce::Component
{
    HeadlessWindow(UvoAudioProcessor& processor, int width, UvoContent::Environment environment = {})
        : editor(processor, std::move(environment))
    {
        addAndMakeVisible(editor);
        editor.setSize(width, juce::roundToInt((float) width / 2.3f));
        setSize(editor.getWidth(), editor.getHeight());
        addToDesktop(0);
        setVisible(true);
    }

    ~HeadlessWindow() override { removeFromDesktop(); }

    juce::ComponentPeer* createNewPeer(int styleFlags, void*) override { return new RecordingPeer(*this, styleFlags); }

    RecordingPeer& peer() { return *static_cast<RecordingPeer*>(getPeer()); }

    // Paints what was asked for since the last call, as JUCE's X11 window does: into an ARGB
    // image, each dirty rectangle cleared first.
    void paintDirty(juce::Image& target)
    {
        auto& areas = peer().dirty;
        if (areas.isEmpty())
            return;
        for (const auto& area : areas)
            target.clear(area);
        juce::Graphics g(target);
        g.reduceClipRegion(areas);
        paintEntireComponent(g, true);
        areas.clear();
    }

    UvoAudioProcessorEditor editor;
};

// Free-running playback (no host transport): 120 BPM, a quarter note per cycle.
struct Playback
{
    explicit Playback(UvoAudioProcessor& p) : processor(p)
    {
        processor.prepareToPlay(48000.0, block);
        buffer.setSize(juce::jmax(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), block);
    }

    void advance() // 1/60 s
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 0.25f, block);
        processor.processBlock(buffer, midi);
    }

    static constexpr int block = 800;
    UvoAudioProcessor& processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

using Clock = std::chrono::steady_clock;

void editorSecond(benchmark::State& state, int width, bool pointerOver, bool playing = true)
{
    ensureJuceGui();
    UvoAudioProcessor processor;
    Playback playback(processor);
    double editorTime = 1000.0;
    UvoContent::Environment environment;
    environment.clock = [&editorTime] { return editorTime; };
    environment.pointer = [pointerOver](juce::Component& panel)
    {
        auto& content = static_cast<UvoContent&>(panel);
        return UvoContent::PointerState { pointerOver, pointerOver ? &content.amountKnob.slider : nullptr };
    };
    HeadlessWindow window(processor, width, std::move(environment));
    auto& content = window.editor.content;

    juce::Image target(juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
    for (int i = 0; i < 120; ++i) // warm: layers, caches, fonts
    {
        if (playing)
            playback.advance();
        content.tick();
        editorTime += 1.0 / 60.0;
        window.paintDirty(target);
    }

    int fullRepaints = 0;
    double totalSeconds = 0.0;
    for (auto _ : state)
    {
        Clock::duration spent {};
        const int fullBefore = content.repaintCounts().full;
        for (int tick = 0; tick < 60; ++tick)
        {
            if (playing)
                playback.advance(); // the audio thread's share, not timed

            const auto start = Clock::now();
            content.tick();
            window.paintDirty(target);
            spent += Clock::now() - start;

            editorTime += 1.0 / 60.0;
        }
        fullRepaints += content.repaintCounts().full - fullBefore;
        const double seconds = std::chrono::duration<double>(spent).count();
        totalSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["full_repaints_per_s"] =
        benchmark::Counter((double) fullRepaints / (double) state.iterations(), benchmark::Counter::kDefaults);
    // Seconds of work per second of editor time, as a percentage of one core.
    state.counters["core_pct"] = 100.0 * totalSeconds / (double) state.iterations();
}

void cachedImageBaseline(benchmark::State& state, int width)
{
    ensureJuceGui();
    const int height = juce::roundToInt((float) width / 2.3f);
    juce::Image panel(juce::Image::RGB, width, height, true);
    {
        juce::Graphics g(panel);
        g.fillAll(juce::Colours::darkslategrey);
    }
    // Painted as the editor's frames are: an ARGB image, the area cleared first.
    juce::Image target(juce::Image::ARGB, width, height, true);

    double totalSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        for (int frame = 0; frame < 60; ++frame)
        {
            target.clear(target.getBounds());
            juce::Graphics g(target);
            g.drawImageAt(panel, 0, 0);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        totalSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["core_pct"] = 100.0 * totalSeconds / (double) state.iterations();
}
} // namespace

BENCHMARK_CAPTURE(cachedImageBaseline, 920, 920)
    ->Name("Editor920x400/baseline_60_cached_image_draws")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(editorSecond, away, 920, false)
    ->Name("Editor920x400/playing_pointer_away")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(editorSecond, over, 920, true)
    ->Name("Editor920x400/playing_pointer_over")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(editorSecond, rest, 920, false, false)
    ->Name("Editor920x400/stopped_pointer_away")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cachedImageBaseline, 1840, 1840)
    ->Name("Editor1840x800/baseline_60_cached_image_draws")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(editorSecond, away, 1840, false)
    ->Name("Editor1840x800/playing_pointer_away")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(editorSecond, over, 1840, true)
    ->Name("Editor1840x800/playing_pointer_over")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

namespace
{
// The panel's own share of a full repaint: its animated layer rebuilt (backdrop, enlargement,
// particles, static layer) and drawn, without the children, beside one draw of a cached image
// of the same size.
void panelLayerRebuild(benchmark::State& state, float scale)
{
    ensureJuceGui();
    const UiCacheGuard caches;
    UvoAudioProcessor processor;
    UvoContent content(processor);
    const int width = juce::roundToInt(920.0f * scale), height = juce::roundToInt(400.0f * scale);
    juce::Image target(juce::Image::RGB, width, height, true);
    for (auto _ : state)
    {
        content.repaintBackdrop();
        juce::Graphics g(target);
        g.addTransform(juce::AffineTransform::scale(scale));
        content.paint(g);
    }
}

void cachedImageDraw(benchmark::State& state, float scale)
{
    ensureJuceGui();
    const int width = juce::roundToInt(920.0f * scale), height = juce::roundToInt(400.0f * scale);
    juce::Image panel(juce::Image::RGB, width, height, true), target(juce::Image::RGB, width, height, true);
    for (auto _ : state)
    {
        juce::Graphics g(target);
        g.drawImageAt(panel, 0, 0);
    }
}
} // namespace

BENCHMARK_CAPTURE(cachedImageDraw, 1, 1.0f)->Name("PanelLayer920x400/baseline_one_cached_image_draw");
BENCHMARK_CAPTURE(panelLayerRebuild, 1, 1.0f)->Name("PanelLayer920x400/rebuild_and_draw");
BENCHMARK_CAPTURE(cachedImageDraw, 2, 2.0f)->Name("PanelLayer1840x800/baseline_one_cached_image_draw");
BENCHMARK_CAPTURE(panelLayerRebuild, 2, 2.0f)->Name("PanelLayer1840x800/rebuild_and_draw");
