#pragma once

#include "editor/curve/CurveView.h"
#include "editor/look/LiquidLook.h"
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

    explicit UvoContent(EditorModel& model);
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

    // Where the tick reads the time (seconds) and the pointer. Empty: JUCE's high-resolution
    // counter and the desktop's mouse; tests set them.
    struct PointerState
    {
        bool overPanel = false;                  // over the panel or a child, or dragging
        juce::Component* underPointer = nullptr; // the component under the main mouse source
    };
    std::function<double()> clockForTests;
    std::function<PointerState()> pointerForTests;

    // What the tick asked to repaint, counted for tests and the benchmark.
    struct RepaintCounts
    {
        int full = 0;
        int wave = 0;
        int knob = 0;
    };
    RepaintCounts repaintCounts;

    static const juce::Rectangle<int> liveWaveArea;
    // Where the static layer draws (cards, top line, version, grid label); only these parts of
    // it are blended onto the backdrop.
    static const std::array<juce::Rectangle<float>, 5> staticLayerAreas;

    EditorModel& model;
    LiquidLook look;
    CurveView curveView;
    CurveStrip curveStrip;
    Knob amountKnob, tensionKnob, smoothKnob, nudgeKnob, thresholdKnob, crossoverKnob;
    PillGroup rateGroup, triggerGroup, bandGroup;
    PillChooser gridChooser;
    PillButton editButton, undoButton, redoButton, mirrorButton, invertButton, clearButton, myCurvesButton, saveButton;
    std::unique_ptr<ShapeSavePanel> savePanel;
    InfoButton infoButton;
    std::unique_ptr<AboutPanel> aboutPanel;

    juce::String versionText;
    juce::String modeHint;
    juce::String statusText;
    juce::String curveTitle;
    juce::String curveSubtitle;
    bool statusOk = true;
    float statusTimeLeft = 0.0f;

    // Change keys of the tick; -1 matches no real key, so a fresh panel rebuilds everything.
    int lastTrigger = -1;
    int modeHintKey = -1;           // trigger x 2 + side-chain flag
    double modeHintTempoKey = -1.0; // shown tempo in tenths of a BPM
    int lastBand = -1;
    int titleKey = -1; // 1000 for the custom curve, else the factory index
    int overlayKey = -1;
    bool undoEnabled = false, redoEnabled = false;
    bool enablementApplied = false; // the first tick always sets both buttons

    juce::Image animatedLayer;
    juce::Image backgroundImage;
    juce::Image designImage;
    juce::Image staticLayer;
    float animatedLayerScale = 0.0f, staticLayerScale = 0.0f;
    // Counts the rebuilds of the animated layer, for the curve view that blends itself onto it.
    juce::uint32 animatedLayerVersion = 0;
    bool animatedLayerDirty = true, staticLayerDirty = true;

    double lastFullRepaint = 0.0;
    int activityTicks = 0;
    Knob* hoveredKnob = nullptr;

private:
    double now() const;
    PointerState pointerState() const;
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UvoContent)
};
