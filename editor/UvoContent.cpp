/*
 * The main panel builds knobs, choice groups and pill buttons on the model's parameters, places
 * them at fixed spots in the 920 x 400 design space, and turns clicks into model calls. The
 * window's 16 ms timer calls tick(), which polls the model and compares each reading with the
 * value last acted on; only on a difference does it update dimming, texts and button states. Texts
 * and the backdrop go into two cached layers that repaintTexts and repaintBackdrop mark stale, and
 * tick paces full repaints against cheaper ones of the live wave and the hovered knob.
 */
#include "UvoContent.h"

#include "ShapeEdits.h"
#include "editor/ProductInfo.h"
#include "editor/ShapeMenu.h"
#include "editor/look/Drawing.h"
#include "editor/look/Palette.h"
#include "engine/EngineRules.h"
#include "engine/ParamSnapshot.h"
#include "shapes/CurveSmoothing.h"
#include "shapes/CurveTables.h"

#include <cmath>

namespace
{
juce::String utf8(const char* text) { return juce::String::fromUTF8(text); }

// std::lround takes halves away from zero, so a band value of 1.5 gives 2 and 0.5 gives 1.
int roundHalfAway(float value) noexcept { return (int) std::lround(value); }

int validFactoryIndex(int index) noexcept
{
    // Any index outside the factory table falls back to the default curve, so the name table is
    // never read past its end.
    return index >= 0 && index < Uvo::numFactoryCurves ? index : Uvo::defaultFactoryCurve;
}

// The edit button's caption while the editor is off ("ÉDITER").
juce::String editCaption()
{
    // The literal is split in two because a hex escape runs on through every following hex digit:
    // "\x89D" would be read as one escape and swallow the D.
    return utf8("\xc3\x89"
                "DITER");
}

juce::StringArray rateLabels()
{
    juce::StringArray labels;
    // One label per entry of EngineRules::rates, kept in the table's order.
    for (const auto& rate : EngineRules::rates)
        labels.add(utf8(rate.label));
    return labels;
}

juce::String factoryTitle(int index) { return toUpperFrench(utf8(Uvo::factoryCurveNames[validFactoryIndex(index)])); }
} // namespace

// A design-space rectangle near the top-left corner that tick repaints on its own between full
// repaints while the panel is active.
const juce::Rectangle<int> UvoContent::liveWaveArea { 14, 10, 36, 26 };

// Returns the position of divisions in gridDivisionChoices; a count that is not in the list
// selects choice 0.
int gridChoiceIndex(int divisions) noexcept
{
    for (size_t i = 0; i < gridDivisionChoices.size(); ++i)
        if (gridDivisionChoices[i] == divisions)
            return (int) i;
    return 0;
}

UvoContent::UvoContent(EditorModel& m) : UvoContent(m, Environment {}) {}

UvoContent::UvoContent(EditorModel& m, Environment env)
    : model(m), environment(std::move(env)), curveView(m), curveStrip(&m),
      amountKnob(&m.parameter(EditorParam::amount), "Amount", false,
                 utf8("Profondeur de la baisse de volume (0 % : le son passe intact)")),
      tensionKnob(&m.parameter(EditorParam::tension), "Tension", true,
                  utf8("+ : plus s\xc3\xa8"
                       "che (le son revient plus vite)   \xe2\x80\x93 : plus molle (il reste bas plus longtemps)")),
      smoothKnob(&m.parameter(EditorParam::smooth), "Lissage", false,
                 utf8("Arrondit la courbe (les angles et les marches)")),
      nudgeKnob(&m.parameter(EditorParam::nudge), "Nudge", true,
                utf8("SYNC : d\xc3\xa9"
                     "cale la courbe (+ = plus tard) pour un kick qui n'attaque pas pile sur le temps")),
      thresholdKnob(&m.parameter(EditorParam::threshold), "Seuil", false,
                    utf8("AUDIO : niveau des graves du sidechain qui relance la courbe")),
      crossoverKnob(&m.parameter(EditorParam::crossover), utf8("Fr\xc3\xa9q"), false,
                    utf8("Fr\xc3\xa9quence de s\xc3\xa9paration graves / aigus")),
      rateGroup(m.parameter(EditorParam::rate), rateLabels(), false),
      triggerGroup(m.parameter(EditorParam::trigger), { "SYNC", "MIDI", "AUDIO" }, false),
      bandGroup(m.parameter(EditorParam::band), { "PLEIN", "GRAVES", "AIGUS" }, true),
      gridChooser({ utf8("\xe2\x80\x94"), "4", "8", "16", "32" }), editButton(editCaption(), PillButton::editIcon),
      undoButton({}, PillButton::undoIcon), redoButton({}, PillButton::redoIcon),
      mirrorButton("MIROIR", PillButton::mirrorIcon), invertButton("INVERSER", PillButton::invertIcon),
      clearButton("EFFACER", PillButton::clearIcon), myCurvesButton("MES COURBES", PillButton::listIcon),
      saveButton("ENREGISTRER", PillButton::saveIcon), infoButton("Uvo"), versionText(ProductInfo::versionLabel())
{
    gridChooser.fontHeight = 8.2f;
    // A starting value only: the constructor sets the model's grid further down, and tick keeps
    // the chooser following it.
    gridChooser.selected = 0;
    gridChooser.setMouseCursor(juce::MouseCursor::PointingHandCursor);

    // Children that set no look of their own draw with this panel's look.
    setLookAndFeel(&look);
    setOpaque(true);

    amountKnob.slider.getProperties().set("maxSize", 136.0);
    amountKnob.textBoxHeight = 18;
    // Called by hand so the knob lays out its parts with the taller text box now, not only at its
    // next resize.
    amountKnob.resized();

    // Every child except the curve view and the info button; each is added above the curve view
    // and then cached to an image.
    juce::Component* const buffered[] = { &curveStrip,    &amountKnob,    &tensionKnob,    &smoothKnob,   &nudgeKnob,
                                          &thresholdKnob, &crossoverKnob, &rateGroup,      &triggerGroup, &bandGroup,
                                          &gridChooser,   &editButton,    &undoButton,     &redoButton,   &mirrorButton,
                                          &invertButton,  &clearButton,   &myCurvesButton, &saveButton };
    addAndMakeVisible(curveView);
    // Nothing else lies under the curve view: the panel's cached layer is what it is drawn over.
    curveView.backdropProvider = [this]
    {
        return CurveView::Backdrop { &animatedLayer, animatedLayerScale, curveView.getPosition().toFloat(),
                                     animatedLayerVersion };
    };
    for (auto* child : buffered)
        addAndMakeVisible(child);
    for (auto* child : buffered)
        child->setBufferedToImage(true);

    undoButton.fontHeight = 9.0f;
    redoButton.fontHeight = 9.0f;
    myCurvesButton.colour = Palette::warm;
    saveButton.colour = Palette::warm;

    editButton.setTooltip(utf8("Dessiner sa courbe : clic = ajouter un point, glisser = d\xc3\xa9placer, "
                               "poign\xc3\xa9"
                               "e du milieu = courbure, double-clic = supprimer"));
    undoButton.setTooltip("Annuler");
    redoButton.setTooltip(utf8("R\xc3\xa9tablir"));
    mirrorButton.setTooltip(utf8("Retourne la courbe dans le temps (la fin devient le d\xc3\xa9"
                                 "but)"));
    invertButton.setTooltip("Retourne la courbe de haut en bas");
    clearButton.setTooltip("Repart d'une pompe simple");
    myCurvesButton.setTooltip("Charger une de tes courbes, ou copier une courbe d'usine pour la retoucher");
    saveButton.setTooltip("Enregistrer ta courbe dans " + userShapeFolderText());
    gridChooser.setTooltip(utf8("Grille aimant\xc3\xa9"
                                "e de l'\xc3\xa9"
                                "diteur (divisions de la courbe). Alt pendant le geste : sans aimant"));

    // Each click toggles the mode; setEditMode also copies a factory curve into the custom slot
    // when edit mode turns on.
    editButton.onClick = [this] { setEditMode(!curveView.isEditMode()); };
    undoButton.onClick = [this] { model.undoShape(); };
    redoButton.onClick = [this] { model.redoShape(); };
    // These edits act on whichever curve is heard, and applyShapeEdit stores the result as the
    // custom shape.
    mirrorButton.onClick = [this] { applyShapeEdit(mirrorShape); };
    invertButton.onClick = [this] { applyShapeEdit(invertShape); };
    clearButton.onClick = [this] { applyShapeEdit(clearShape); };
    myCurvesButton.onClick = [this] { showShapeMenu(); };
    saveButton.onClick = [this] { openSavePanel(); };
    infoButton.onClick = [this] { showAbout(); };

    addAndMakeVisible(infoButton);

    curveStrip.onSelect = [this](int cell) { handleCurveSelect(cell); };

    // A grid value outside the choices shows as choice 0 without changing the model.
    gridChooser.selected = gridChoiceIndex(model.getGridDivisions());
    gridChooser.repaint();
    gridChooser.onChange = [this](int segment)
    {
        // Clamped so a segment outside the chooser's range cannot index past the choices.
        const auto index = (size_t) juce::jlimit(0, (int) gridDivisionChoices.size() - 1, segment);
        model.setGridDivisions(gridDivisionChoices[index]);
    };

    // Set before the first tick so the top line has text from the start.
    modeHint = modeHintText();

    // The panel keeps the design size; the window fits it to its own size with a transform.
    setSize(designWidth, designHeight);
}

UvoContent::~UvoContent()
{
    // An open shape menu is closed before the look is unset.
    dismissShapeMenu();
    setLookAndFeel(nullptr);
}

void UvoContent::resized()
{
    // Both cached layers are remade after any change of bounds.
    animatedLayerDirty = true;
    staticLayerDirty = true;

    // Fixed positions in the 920 x 400 design space; the window's transform scales them all
    // together.
    curveView.setBounds(10, 40, 620, 222);
    editButton.setBounds(10, 266, 84, 22);
    gridChooser.setBounds(142, 267, 150, 20);
    undoButton.setBounds(302, 266, 30, 22);
    redoButton.setBounds(336, 266, 30, 22);
    mirrorButton.setBounds(376, 266, 78, 22);
    invertButton.setBounds(458, 266, 86, 22);
    clearButton.setBounds(548, 266, 82, 22);
    amountKnob.setBounds(676, 44, 196, 158);
    tensionKnob.setBounds(664, 212, 96, 74);
    smoothKnob.setBounds(788, 212, 96, 74);
    curveStrip.setBounds(18, 314, 396, 26);
    myCurvesButton.setBounds(286, 344, 128, 20);
    saveButton.setBounds(286, 368, 128, 20);
    rateGroup.setBounds(430, 314, 224, 20);
    triggerGroup.setBounds(430, 356, 180, 20);
    nudgeKnob.setBounds(668, 300, 56, 86);
    thresholdKnob.setBounds(726, 300, 56, 86);
    bandGroup.setBounds(796, 314, 56, 70);
    crossoverKnob.setBounds(852, 300, 56, 86);
    // Open overlays follow the panel's bounds and cover all of it.
    if (savePanel != nullptr)
        savePanel->setBounds(getLocalBounds());
    infoButton.setBounds(890, 9, 20, 20);
    if (aboutPanel != nullptr)
        aboutPanel->setBounds(getLocalBounds());
}

void UvoContent::showStatus(const juce::String& text, bool ok)
{
    statusText = text;
    statusOk = ok;
    // About 2.4 s: tick takes 1/60 off per call, which makes 150 calls at the window's 16 ms pace.
    statusTimeLeft = 2.5f;
    repaintTexts();
}

void UvoContent::repaintTexts()
{
    // Marks both cached layers stale, whereas repaintBackdrop marks only the animated one.
    animatedLayerDirty = true;
    staticLayerDirty = true;
    repaint();
}

void UvoContent::repaintBackdrop()
{
    animatedLayerDirty = true;
    repaint();
}

UvoContent::TopLine UvoContent::topLine() const
{
    // While a status message lasts it takes the top line from the mode hint, drawn in the accent
    // colour when it reported success and in warm otherwise.
    if (statusText.isNotEmpty())
        return { statusText, statusOk ? Palette::accent : Palette::warm, true };
    return { modeHint, Palette::dim, false };
}

UvoContent::CurveTitle UvoContent::curveTitle() const
{
    // A custom curve's title is drawn warm; before the first tick shownTitle is empty and the
    // title is white.
    const bool custom = shownTitle.has_value() && shownTitle->custom;
    return { titleText, subtitleText, custom ? Palette::warm : Palette::white };
}

UvoContent::LayerState UvoContent::layerState() const
{
    return { animatedLayer,      staticLayer,      backgroundImage,      designImage.isValid(),
             animatedLayerScale, staticLayerScale, animatedLayerVersion, staticLayerVersion };
}

void UvoContent::applyShapeEdit(const std::function<void(Uvo::ShapeData&)>& edit)
{
    const auto params = model.getParams();
    // With a factory curve active, the edit starts from that curve turned into points, so MIROIR
    // on a factory curve stores its mirrored copy as the custom shape.
    auto shape = params.custom ? model.readCustomShape().shape : Uvo::factoryCurveAsShape(params.curve);
    // An empty edit stores the current shape as it is.
    if (edit)
        edit(shape);
    model.setCustomShape(shape);
}

void UvoContent::setEditMode(bool on)
{
    const auto params = model.getParams();
    // Drawing starts from the factory curve in use, which is copied into the custom slot first.
    if (on && !params.custom)
        model.copyFactoryToCustom(params.curve);

    // Only on a change, so the view's setEditMode is never called again with its current state.
    if (on != curveView.isEditMode())
        curveView.setEditMode(on);

    editButton.active = on;
    editButton.setButtonText(on ? juce::String("OK") : editCaption());
    editButton.repaint();
}

void UvoContent::handleCurveSelect(int cell)
{
    // The cell after the last factory curve is the custom one: selecting it turns the custom curve
    // on and leaves its points alone.
    if (cell == Uvo::numFactoryCurves)
    {
        model.setParameterValue(EditorParam::custom, 1.0f);
    }
    else if (curveView.isEditMode())
    {
        // In edit mode a factory cell overwrites the custom curve with a copy instead of switching
        // to it.
        model.copyFactoryToCustom(cell);
        showStatus(utf8("COPI\xc3\x89"
                        "E : ")
                       + factoryTitle(cell),
                   true);
    }
    else
    {
        // Outside edit mode the factory curve is chosen first, then the custom curve is turned
        // off.
        model.setParameterValue(EditorParam::curve, (float) cell);
        model.setParameterValue(EditorParam::custom, 0.0f);
    }
}

void UvoContent::closeSavePanelLater()
{
    // The reset runs on a later message, so a panel that asks to close from its own handler is not
    // deleted under that handler; the SafePointer skips the reset if this panel is gone by then.
    juce::MessageManager::callAsync(
        [safe = juce::Component::SafePointer<UvoContent>(this)]
        {
            if (auto* content = safe.getComponent())
                content->savePanel.reset();
        });
}

void UvoContent::closeAboutPanelLater()
{
    juce::MessageManager::callAsync(
        [safe = juce::Component::SafePointer<UvoContent>(this)]
        {
            if (auto* content = safe.getComponent())
                content->aboutPanel.reset();
        });
}

void UvoContent::placeOverlay(juce::Component& overlay)
{
    addAndMakeVisible(overlay);
    overlay.setBounds(getLocalBounds());
    // Passing true also gives the overlay the keyboard focus.
    overlay.toFront(true);
}

//==============================================================================
// Texts

juce::String UvoContent::frequencyText(float crossoverHz)
{
    // Rounded before the test, so 999.6 Hz becomes 1000 and reads "1.0 kHz", never "1000 Hz";
    // 250.4 Hz reads "250 Hz".
    const int u = juce::roundToInt(crossoverHz);
    if (u < 1000)
        return juce::String(u) + " Hz";
    return juce::String((float) u / 1000.0f, 1) + " kHz";
}

juce::String UvoContent::overlayTextFor(int band, float crossoverHz, bool editMode)
{
    if (band == (int) BandMode::low)
        return utf8("SEULS LES GRAVES POMPENT  \xc2\xb7  < ") + frequencyText(crossoverHz);
    if (band == (int) BandMode::high)
        return utf8("SEULS LES AIGUS POMPENT  \xc2\xb7  > ") + frequencyText(crossoverHz);
    // The full band outside edit mode has no overlay line and gets the empty text.
    return editMode ? utf8("\xc3\x89"
                           "DITION DE MA COURBE")
                    : juce::String();
}

juce::String UvoContent::modeHintTextFor(int trigger, bool sidechainActive, double hostBpm)
{
    if (trigger == (int) TriggerMode::audio)
        return sidechainActive ? utf8("AUDIO  \xc2\xb7  KICK SUR LE SIDECHAIN")
                               : utf8("AUDIO  \xc2\xb7  CHOISIS LA PISTE DU KICK DANS SIDECHAIN");
    if (trigger == (int) TriggerMode::midi)
        return utf8("MIDI  \xc2\xb7  CHAQUE NOTE RELANCE LA COURBE");

    // Whole BPM, ties to even. A tempo past the int range (a host may report anything) is
    // written from the double, never converted.
    const double bpm = EngineRules::tempoFor(hostBpm);
    // Below 2e9 the value stays inside the int range for juce::roundToInt; 120.4 BPM reads "120".
    const juce::String whole =
        bpm < 2.0e9 ? juce::String(juce::roundToInt(bpm)) : juce::String::formatted("%.0f", std::nearbyint(bpm));
    return utf8("SYNC  \xc2\xb7  ") + whole + " BPM";
}

juce::String UvoContent::modeHintText() const
{
    return modeHintTextFor(model.getParams().trigger, model.isSidechainActive(), model.engineTempo());
}

//==============================================================================
// Refresh

double UvoContent::systemClock() { return juce::Time::getMillisecondCounterHiRes() * 0.001; }

UvoContent::PointerState UvoContent::desktopPointer(juce::Component& panel)
{
    PointerState state;
    // Counts children too; the component under the pointer is looked up only while the pointer is
    // over the panel.
    state.overPanel = panel.isMouseOverOrDragging(true);
    if (state.overPanel)
        state.underPointer = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    return state;
}

void UvoContent::tick()
{
    // A state restored while the window is open may bring another grid: the chooser follows.
    const int gridIndex = gridChoiceIndex(model.getGridDivisions());
    if (gridIndex != gridChooser.selected)
    {
        gridChooser.selected = gridIndex;
        gridChooser.repaint();
    }

    // The curve and its thumbnails.
    const bool curveMoved = curveView.refreshFromProcessor();
    curveStrip.refreshFromProcessor();

    // This tick's parameters.
    const auto params = model.getParams();
    // The band parameter arrives as a float; rounding gives the BandMode value compared below.
    const int band = roundHalfAway(model.parameterValue(EditorParam::band));
    const float crossover = model.parameterValue(EditorParam::crossover);

    // Knobs that do nothing in the current mode are dimmed, not disabled.
    if (changed(shownDimming, KnobDimming { params.trigger, band }))
    {
        nudgeKnob.setAlpha(params.trigger == (int) TriggerMode::sync ? 1.0f : 0.35f);
        thresholdKnob.setAlpha(params.trigger == (int) TriggerMode::audio ? 1.0f : 0.35f);
        crossoverKnob.setAlpha(band != (int) BandMode::full ? 1.0f : 0.35f);
    }

    // The curve view's overlay line.
    const bool editMode = curveView.isEditMode();
    // Keyed on whole hertz, so sub-hertz drift of the crossover does not rebuild the text.
    if (changed(shownOverlay, OverlayLine { band, juce::roundToInt(crossover), editMode }))
        curveView.setOverlayText(overlayTextFor(band, crossover, editMode));

    // Undo and redo.
    const Enablement enablement { model.canUndoShape(), model.canRedoShape() };
    if (changed(shownEnablement, enablement))
    {
        undoButton.setEnabled(enablement.undo);
        redoButton.setEnabled(enablement.redo);
    }

    // Title and description.
    if (changed(shownTitle, TitleChoice { params.custom, params.custom ? 0 : params.curve }))
    {
        if (params.custom)
        {
            titleText = "MA COURBE";
            subtitleText = utf8("dessin\xc3\xa9"
                                "e dans l'\xc3\xa9"
                                "diteur (\xc3\x89"
                                "DITER)");
        }
        else
        {
            titleText = factoryTitle(params.curve);
            subtitleText = Uvo::curveDescription(params.curve);
        }
        repaintTexts();
    }

    // Mode hint, rebuilt when the mode, the side-chain or the tempo in tenths changes, and
    // redrawn only when its text does.
    {
        const bool sidechain = model.isSidechainActive();
        const double bpm = model.engineTempo();
        // Tenths, ties to even; past 1e15 every double is already a whole number.
        const double tempoTenths = bpm < 1.0e15 ? std::nearbyint(bpm * 10.0) : bpm;
        if (changed(shownModeHintInputs, ModeHintInputs { params.trigger, sidechain, tempoTenths }))
        {
            auto text = modeHintTextFor(params.trigger, sidechain, bpm);
            if (text != modeHint)
            {
                modeHint = std::move(text);
                repaintTexts();
            }
        }
    }

    // Status lifetime.
    if (statusTimeLeft > 0.0f)
    {
        statusTimeLeft -= 1.0f / 60.0f;
        if (statusTimeLeft <= 0.0f)
        {
            statusTimeLeft = 0.0f;
            // Once the status is cleared, the top line falls back to the mode hint.
            statusText.clear();
            repaintTexts();
        }
    }

    // Pointer activity keeps the fast pace for 90 ticks after the pointer leaves.
    const auto pointer = environment.pointer(*this);
    if (pointer.overPanel)
        activityTicks = 90;
    else if (activityTicks > 0)
        --activityTicks;

    // Full repaints (new backdrop frame) at 8 or 4 per second; the live wave in between.
    // (Making the frame on the tick and repainting only the tiles whose pixels changed, where
    // about 15 % of the pixels change, was measured in a real window: no cheaper, as the whole
    // frame must still be made and each rectangle costs the window a clear, a paint pass and a
    // put to the server.)
    const bool fast = curveMoved || activityTicks > 0;
    const double interval = fast ? 0.125 : 0.25;
    const double time = environment.clock();
    // The time is in seconds. A full repaint returns early: the wave and knob steps wait for the
    // next tick, and hoveredKnob keeps its value until then.
    if (time - lastFullRepaint >= interval)
    {
        lastFullRepaint = time;
        ++repaints.full;
        repaintBackdrop();
        return;
    }
    if (fast)
    {
        ++repaints.wave;
        repaint(liveWaveArea);
    }

    // The knob under the pointer stays live; the one it left repaints once more.
    // Only a knob of this panel: a drag that started here may pass over another window.
    Knob* knob = nullptr;
    // isParentOf is false for a null component, so no knob is sought when the pointer is over
    // nothing of this panel. The walk goes up from the exact child under the pointer to its
    // enclosing Knob.
    if (pointer.overPanel && isParentOf(pointer.underPointer))
        for (auto* c = pointer.underPointer; c != nullptr && c != this; c = c->getParentComponent())
            if (auto* k = dynamic_cast<Knob*>(c))
            {
                knob = k;
                break;
            }

    if (knob != nullptr)
    {
        ++repaints.knob;
        // Because it is buffered to an image, a knob is not redrawn by the panel's own repaints;
        // this call keeps the hovered one live.
        knob->repaint();
    }
    if (hoveredKnob != nullptr && hoveredKnob != knob)
    {
        ++repaints.knob;
        // The knob the pointer left repaints once more to show its final state.
        hoveredKnob->repaint();
    }
    hoveredKnob = knob;
}
