#pragma once

#include "editor/panels/OverlayCard.h"
#include "shapes/ShapeData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The overlay that names the current curve and saves it as a user-curve file. It covers the
// whole main panel; its card holds the name editor and the buttons ANNULER and ENREGISTRER. It
// reports once, through onResult, then waits hidden for its owner to remove it with a posted call.
class ShapeSavePanel : public OverlayCard
{
public:
    // saved: a file was written; name: the name it was saved under (empty when cancelled).
    using ResultCallback = std::function<void(bool saved, juce::String name)>;

    ShapeSavePanel(const Uvo::ShapeData& shapeToSave, const juce::String& initialName, ResultCallback callback);
    ~ShapeSavePanel() override = default;

    void resized() override;

    // Saves under the typed name and reports; an empty name keeps the panel open, and so does
    // an existing file of that name that the panel has not yet warned about.
    void confirm();
    // Reports (false, "") without saving.
    void cancel();
    // Whether a file of the typed name exists already; repaints.
    void refreshNameExists();

    // The typed name as it would be saved: trimmed, made legal, trimmed again.
    juce::String currentName() const;

    // The line under the name: the warning when a file of that name exists, else the folder.
    juce::String noteText() const;

    bool willReplace() const noexcept { return nameExists; }
    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }
    juce::Rectangle<int> getConfirmBounds() const noexcept { return getPrimaryBounds(); }
    juce::Rectangle<int> getCancelBounds() const noexcept { return getSecondaryBounds(); }

    static constexpr int maxNameLength = 60;

private:
    void paintCard(juce::Graphics&) override;
    juce::String primaryLabel() const override;
    juce::String secondaryLabel() const override;
    void primaryPressed() override { confirm(); }
    void secondaryPressed() override { cancel(); }
    void backdropPressed() override { cancel(); }
    void returnPressed() override { confirm(); }
    void escapePressed() override { cancel(); }
    void takeFocus() override;

    void report(bool saved, const juce::String& name);

    Uvo::ShapeData shape;
    ResultCallback onResult;
    juce::TextEditor nameEditor;
    bool nameExists = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ShapeSavePanel)
};
