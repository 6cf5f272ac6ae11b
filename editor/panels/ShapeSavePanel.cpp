/*
 * Runs the save-curve dialog on top of OverlayCard. The typed name is normalised by
 * Uvo::legalShapeName and checked against the user-curve files on every edit. That check picks
 * both the note under the editor and the primary label. confirm and cancel are the only ways out,
 * and both pass through finish, so onResult is called at most once, after the panel is hidden. The
 * card uses fixed pixel sizes centred horizontally at a fixed top.
 */
#include "editor/panels/ShapeSavePanel.h"

#include "editor/ShapeMenu.h"
#include "editor/look/Palette.h"
#include "editor/look/UiCaches.h"
#include "shapes/UserShapes.h"

namespace
{
constexpr juce::uint8 plainStyle = (juce::uint8) juce::Font::plain;
constexpr juce::uint8 boldStyle = (juce::uint8) juce::Font::bold;

OverlayCard::Style saveCardStyle()
{
    OverlayCard::Style style;
    style.backdrop = juce::Colour(0xb0010508u);
    style.card = juce::Colour(0xf20a1d26u);
    style.outline = Palette::accent.withAlpha((juce::uint8) 0x73);
    style.primaryFill = Palette::accent.withAlpha(0.3f);
    style.primaryFillLit = Palette::accent.withAlpha(0.45f);
    style.secondaryFill = Palette::white.withAlpha(0.05f);
    style.secondaryFillLit = Palette::white.withAlpha(0.1f);
    style.primaryOutline = Palette::accent;
    style.secondaryOutline = Palette::white.withAlpha((juce::uint8) 0x40);
    style.labelColour = Palette::white;
    style.labelFont = cachedFont(10.0f, boldStyle, 0.15f);
    return style;
}
} // namespace

ShapeSavePanel::ShapeSavePanel(const Uvo::ShapeData& shapeToSave, const juce::String& initialName,
                               ResultCallback callback)
    : OverlayCard(saveCardStyle()), shape(shapeToSave), onResult(std::move(callback))
{
    nameEditor.setFont(cachedFont(14.0f, boldStyle, 0.0f));
    nameEditor.setJustification(juce::Justification::centredLeft);
    nameEditor.setIndents(10, 6);

    nameEditor.setColour(juce::TextEditor::backgroundColourId, Palette::background);
    nameEditor.setColour(juce::TextEditor::textColourId, Palette::white);
    nameEditor.setColour(juce::TextEditor::highlightColourId, Palette::accent.withAlpha((juce::uint8) 0x59));
    nameEditor.setColour(juce::TextEditor::highlightedTextColourId, Palette::white);
    nameEditor.setColour(juce::CaretComponent::caretColourId, Palette::accent);
    nameEditor.setColour(juce::TextEditor::outlineColourId, Palette::accent.withAlpha((juce::uint8) 0x66));
    nameEditor.setColour(juce::TextEditor::focusedOutlineColourId, Palette::accent);

    // Caps the text at maxNameLength; the empty character set allows any character. The editor
    // takes ownership of the filter.
    nameEditor.setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(maxNameLength, {}), true);
    nameEditor.setText(initialName, false);

    // While the editor has focus, Return and Escape arrive through these callbacks rather than
    // through OverlayCard::keyPressed.
    nameEditor.onReturnKey = [this] { confirm(); };
    nameEditor.onEscapeKey = [this] { cancel(); };
    nameEditor.onTextChange = [this] { refreshNameExists(); };

    addAndMakeVisible(nameEditor);
    refreshNameExists();
}

juce::String ShapeSavePanel::currentName() const { return Uvo::legalShapeName(nameEditor.getText()); }

juce::String ShapeSavePanel::noteText() const
{
    if (nameExists)
        return juce::String::fromUTF8("Ce nom existe d\xc3\xa9j\xc3\xa0 : la courbe sera remplac\xc3\xa9"
                                      "e.");

    return "Dossier : " + userShapeFolderText();
}

void ShapeSavePanel::refreshNameExists()
{
    const auto name = currentName();
    // An empty name never counts as existing, so an empty field shows the folder line and the
    // ENREGISTRER label.
    nameExists = name.isNotEmpty() && Uvo::shapeFileFor(name).existsAsFile();
    repaint();
}

void ShapeSavePanel::report(bool saved, const juce::String& name)
{
    if (onResult != nullptr)
        onResult(saved, name);
}

void ShapeSavePanel::confirm()
{
    if (isClosing())
        return;

    const auto name = currentName();

    // A name that is empty after legalising, such as one of spaces only, keeps the panel open and
    // returns focus to the editor.
    if (name.isEmpty())
    {
        nameEditor.grabKeyboardFocus();
        return;
    }

    // A file of this name that the panel has not warned about (saved from another window while
    // this one was open, or the name's check still pending): show REMPLACER first instead of
    // replacing the file unseen. The next confirm replaces it.
    if (!nameExists && Uvo::shapeFileFor(name).existsAsFile())
    {
        nameExists = true;
        repaint();
        nameEditor.grabKeyboardFocus();
        return;
    }

    // Closed before the write, so nothing the write or the callback sets off reports again.
    finish();
    // A failed save is still reported, with saved false and the name.
    const auto saved = Uvo::saveUserShape(name, shape);
    report(saved, name);
}

void ShapeSavePanel::cancel()
{
    // finish is false once closed, so a second cancel, or a cancel after confirm, reports nothing.
    if (finish())
        report(false, {});
}

void ShapeSavePanel::takeFocus()
{
    // Selecting all lets typing replace the suggested name at once.
    nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
}

void ShapeSavePanel::resized()
{
    const auto c = getWidth() / 2;

    nameEditor.setBounds(c - 152, 116, 304, 30);
    // Example: width 800 gives c = 400, so the card spans 230 to 570, the editor 248 to 552,
    // ANNULER 248 to 358 and the primary button 422 to 552, all at y 168.
    setCardLayout({ c - 170, 80, 340, 128 }, { c - 152, 168, 110, 26 }, { c + 22, 168, 130, 26 });
}

// Follows nameExists; refreshNameExists and confirm both repaint after changing it.
juce::String ShapeSavePanel::primaryLabel() const { return nameExists ? "REMPLACER" : "ENREGISTRER"; }

juce::String ShapeSavePanel::secondaryLabel() const { return "ANNULER"; }

void ShapeSavePanel::paintCard(juce::Graphics& g)
{
    const auto card = getCardBounds();

    g.setColour(Palette::accent);
    g.setFont(cachedFont(10.0f, boldStyle, 0.2f));
    g.drawText("ENREGISTRER MA COURBE",
               juce::Rectangle<int>(card.getX() + 18, card.getY() + 6, juce::jmax(card.getWidth() - 36, 0), 36),
               juce::Justification::centredLeft, true);

    // Placed 3 px under the editor and 16 high, so it ends just above the buttons at 168.
    const juce::Rectangle<int> noteBox(card.getX() + 18, nameEditor.getBottom() + 3,
                                       juce::jmax(card.getWidth() - 36, 0), 16);
    g.setFont(cachedFont(9.0f, plainStyle, 0.0f));
    g.setColour(nameExists ? Palette::warm : Palette::dim);
    g.drawText(noteText(), noteBox, juce::Justification::centredLeft, true);
}
