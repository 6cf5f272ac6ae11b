#pragma once

#include "shapes/ShapeData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The overlay that names the current curve and saves it as a user-curve file. It covers the
// whole main panel; a card in its middle holds the name editor and two buttons. It reports once,
// through onResult, then waits hidden for its owner to remove it with a posted call.
class ShapeSavePanel : public juce::Component
{
public:
    // saved: a file was written; name: the name it was saved under (empty when cancelled).
    using ResultCallback = std::function<void(bool saved, juce::String name)>;

    ShapeSavePanel(const Uvo::ShapeData& shapeToSave, const juce::String& initialName, ResultCallback callback);
    ~ShapeSavePanel() override = default;

    void mouseMove(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void paint(juce::Graphics&) override;
    bool keyPressed(const juce::KeyPress&) override;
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

    bool isClosing() const noexcept { return closing; }
    bool willReplace() const noexcept { return nameExists; }
    int getHovered() const noexcept { return hovered; }
    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }
    juce::Rectangle<int> getCardBounds() const noexcept { return cardBounds; }
    juce::Rectangle<int> getConfirmBounds() const noexcept { return confirmBounds; }
    juce::Rectangle<int> getCancelBounds() const noexcept { return cancelBounds; }

    static constexpr int maxNameLength = 60;

private:
    void drawButton(juce::Graphics&, juce::Rectangle<int> area, const juce::String& text, bool primary, bool isHovered);
    void report(bool saved, const juce::String& name);

    Uvo::ShapeData shape;
    ResultCallback onResult;
    juce::TextEditor nameEditor;
    juce::Rectangle<int> cardBounds;
    juce::Rectangle<int> confirmBounds;
    juce::Rectangle<int> cancelBounds;
    bool nameExists = false;
    bool closing = false;
    int hovered = 0; // 0 none, 1 ANNULER, 2 ENREGISTRER / REMPLACER

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ShapeSavePanel)
};
