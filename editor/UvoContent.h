#pragma once

#include "editor/curve/CurveView.h"
#include "editor/look/LiquidLook.h"
#include "editor/look/UiCaches.h"
#include "editor/panels/AboutPanel.h"
#include "editor/panels/ShapeSavePanel.h"
#include "editor/widgets/CurveStrip.h"
#include "editor/widgets/Knob.h"
#include "editor/widgets/PillButton.h"
#include "editor/widgets/PillGroup.h"
#include "engine/EditorModel.h"
#include "shapes/ShapeData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The grid chooser's segments: no grid, then 4, 8, 16 and 32 divisions.
inline constexpr std::array<int, 5> gridDivisionChoices { 0, 4, 8, 16, 32 };

// The chooser segment that shows a number of grid divisions; any value the chooser cannot
// pick (a restored state may hold 0..32) shows as "no grid".
int gridChoiceIndex(int divisions) noexcept;

// The editor's main panel, laid out once in a fixed 920 x 400 design space that the editor
// window scales. It owns every control, carries out the curve actions, and keeps the texts
// that it paints; the editor's 16 ms timer refreshes it through tick().
class UvoContent : public juce::Component
{
public:
    static constexpr int designWidth = 920;
    static constexpr int designHeight = 400;

    // Where the tick reads the time and the pointer, handed in at construction: the real ones
    // by default (JUCE's high-resolution counter, the desktop's mouse); tests hand in fakes.
    struct PointerState
    {
        bool overPanel = false;                  // over the panel or a child, or dragging
        juce::Component* underPointer = nullptr; // the component under the main mouse source
    };
    static double systemClock();
    static PointerState desktopPointer(juce::Component& panel);
    struct Environment
    {
        std::function<double()> clock = systemClock; // seconds, from any origin
        std::function<PointerState(juce::Component& panel)> pointer = desktopPointer;
    };

    explicit UvoContent(EditorModel& model);
    UvoContent(EditorModel& model, Environment environment);
    ~UvoContent() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    // One refresh of the panel from the model; the editor's timer calls it every 16 ms.
    void tick();

    // The trigger-mode hint for the model's current state.
    juce::String modeHintText() const;

    // Shows a short upper-case status message in the top line for 2.5 s of ticks (accent when
    // ok, warm otherwise); a new one restarts the time.
    void showStatus(const juce::String& text, bool ok);

    // Runs an edit on a copy of the curve on screen (the custom curve, or the shown factory
    // curve fitted to points) and stores the result as the custom curve.
    void applyShapeEdit(const std::function<void(Uvo::ShapeData&)>& edit);

    void setEditMode(bool on);
    void handleCurveSelect(int cell);

    // The actions of MES COURBES, ENREGISTRER and the info button. An overlay opens only while
    // no other is open or still waiting to be removed.
    void showShapeMenu();
    void openSavePanel();
    void showAbout();

    // What a MES COURBES item does; `files` is the list the menu was built from.
    void handleShapeMenuResult(int id, const juce::Array<juce::File>& files);
    // The menu's callback: holds the panel weakly, so a choice made after the editor closed
    // is dropped.
    static std::function<void(int)> shapeMenuCallback(juce::Component::SafePointer<UvoContent> content,
                                                      juce::Array<juce::File> files);
    // Loads a curve file as the custom curve and says so in the status line.
    void loadUserShape(const juce::File& file);
    // The save panel's report: a status message, then the panel's removal.
    void handleSaveResult(bool saved, const juce::String& name);

    // Closing an overlay always goes through the message loop, never from inside one of its
    // own callbacks; a call that arrives after the panel is gone does nothing.
    void closeSavePanelLater();
    void closeAboutPanelLater();

    // Pure texts, shared with the tests.
    static juce::String frequencyText(float crossoverHz);
    static juce::String overlayTextFor(int band, float crossoverHz, bool editMode);
    static juce::String modeHintTextFor(int trigger, bool sidechainActive, double hostBpm);

    // Asks for a new frame of the animated backdrop on the next paint: the tick's paced full
    // repaint.
    void repaintBackdrop();

    //==========================================================================
    // What the panel shows, as a user reads it.

    // The top line: a status message while one lives, else the trigger-mode hint.
    struct TopLine
    {
        juce::String text;
        juce::Colour colour; // accent for a good status, warm for an error, dim for the hint
        bool isStatus = false;
    };
    TopLine topLine() const;

    // The curve's title and its description under it.
    struct CurveTitle
    {
        juce::String title;
        juce::String description;
        juce::Colour colour; // warm for the custom curve, white for a factory one
    };
    CurveTitle curveTitle() const;

    const juce::String& versionLabel() const noexcept { return versionText; }

    // The overlay open over the panel, if any (also while it waits for its posted removal).
    ShapeSavePanel* shownSavePanel() const noexcept { return savePanel.get(); }
    AboutPanel* shownAboutPanel() const noexcept { return aboutPanel.get(); }

    // The look every child inherits; the editor's tooltip window uses it too.
    LiquidLook& getLook() noexcept { return look; }

    // What the tick asked to repaint since the panel was made, for tests and the benchmark.
    struct RepaintCounts
    {
        int full = 0; // the whole panel, with a new backdrop frame
        int wave = 0; // the live wave beside the product name
        int knob = 0; // a knob under the pointer, or the one it left
    };
    const RepaintCounts& repaintCounts() const noexcept { return repaints; }
    // The knob kept live under the pointer at the last tick, if any.
    const Knob* liveKnob() const noexcept { return hoveredKnob; }

    // The cached layers as the last paint left them, for the tests of the cache: the images
    // (shared, not copied), the device scale they were made for, and how often each was drawn.
    struct LayerState
    {
        juce::Image animated, staticLayer, backdrop;
        bool hasDesignImage = false;
        float animatedScale = 0.0f, staticScale = 0.0f;
        juce::uint32 animatedRenders = 0, staticRenders = 0;
    };
    LayerState layerState() const;

    static const juce::Rectangle<int> liveWaveArea;
    // Where the static layer draws (cards, top line, version, grid label); only these parts of
    // it are blended onto the backdrop.
    static const std::array<juce::Rectangle<float>, 5> staticLayerAreas;

private:
    EditorModel& model;
    const Environment environment;
    LiquidLook look;

public:
    // The controls, reached by the editor's tests through their own public interfaces.
    CurveView curveView;
    CurveStrip curveStrip;
    Knob amountKnob, tensionKnob, smoothKnob, nudgeKnob, thresholdKnob, crossoverKnob;
    PillGroup rateGroup, triggerGroup, bandGroup;
    PillChooser gridChooser;
    PillButton editButton, undoButton, redoButton, mirrorButton, invertButton, clearButton, myCurvesButton, saveButton;
    InfoButton infoButton;

private:
    // The overlays, while open or waiting for their posted removal.
    std::unique_ptr<ShapeSavePanel> savePanel;
    std::unique_ptr<AboutPanel> aboutPanel;

    juce::String versionText;
    juce::String modeHint;
    juce::String statusText;
    juce::String titleText;
    juce::String subtitleText;
    bool statusOk = true;
    float statusTimeLeft = 0.0f;

    // What the tick last applied, compared whole with this tick's values; empty until the
    // first tick, which so applies everything.
    struct KnobDimming
    {
        int trigger = 0, band = 0;
        bool operator==(const KnobDimming& o) const noexcept { return trigger == o.trigger && band == o.band; }
    };
    struct OverlayLine
    {
        int band = 0, crossoverHz = 0;
        bool editMode = false;
        bool operator==(const OverlayLine& o) const noexcept
        {
            return band == o.band && crossoverHz == o.crossoverHz && editMode == o.editMode;
        }
    };
    struct Enablement
    {
        bool undo = false, redo = false;
        bool operator==(const Enablement& o) const noexcept { return undo == o.undo && redo == o.redo; }
    };
    struct TitleChoice
    {
        bool custom = false;
        int curve = 0; // 0 for the custom curve
        bool operator==(const TitleChoice& o) const noexcept { return custom == o.custom && curve == o.curve; }
    };
    struct ModeHintInputs
    {
        int trigger = 0;
        bool sidechain = false;
        double tempoTenths = 0.0; // the engine's tempo in tenths of a BPM, ties to even
        bool operator==(const ModeHintInputs& o) const noexcept
        {
            return trigger == o.trigger && sidechain == o.sidechain && tempoTenths == o.tempoTenths;
        }
    };
    template <typename Record> static bool changed(std::optional<Record>& last, const Record& now)
    {
        if (last.has_value() && *last == now)
            return false;
        last = now;
        return true;
    }
    std::optional<KnobDimming> shownDimming;
    std::optional<OverlayLine> shownOverlay;
    std::optional<Enablement> shownEnablement;
    std::optional<TitleChoice> shownTitle;
    std::optional<ModeHintInputs> shownModeHintInputs;

    juce::Image animatedLayer;
    juce::Image backgroundImage;
    juce::Image designImage;
    juce::Image staticLayer;
    float animatedLayerScale = 0.0f, staticLayerScale = 0.0f;
    // Counts the rebuilds of the animated layer, for the curve view that blends itself onto it.
    juce::uint32 animatedLayerVersion = 0;
    juce::uint32 staticLayerVersion = 0;
    bool animatedLayerDirty = true, staticLayerDirty = true;

    double lastFullRepaint = 0.0;
    int activityTicks = 0;
    Knob* hoveredKnob = nullptr;
    RepaintCounts repaints;

    // Marks both cached layers for a redraw and repaints the whole panel: a text it shows changed.
    void repaintTexts();
    // Adds an overlay above every other child, over the whole panel.
    void placeOverlay(juce::Component& overlay);
    // Closes the MES COURBES menu if it is open; the panel's destructor calls it.
    void dismissShapeMenu();
    void paintStaticLayer(juce::Graphics& g);
    void compositeStaticLayer(juce::Image& destination, float scale) const;

    // MES COURBES menus shown and not yet answered (0 or 1 in practice).
    int shapeMenusOpen = 0;

    // Two rows of horizontally enlarged backdrop pixels; sized once per layer size.
    std::vector<juce::uint16> enlargeRows;
    // The painters' own path and fills, reused from paint to paint.
    DrawingScratch backdropScratch;
    ReusableGradient cardSheen;
    juce::Path liveWave;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UvoContent)
};
