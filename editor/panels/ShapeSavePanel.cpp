#include "editor/panels/ShapeSavePanel.h"

#include "editor/ShapeMenu.h"
#include "editor/look/Palette.h"
#include "editor/look/UiCaches.h"
#include "editor/panels/OverlayInput.h"
#include "shapes/UserShapes.h"

namespace
{
constexpr juce::uint8 plainStyle = (juce::uint8) juce::Font::plain;
constexpr juce::uint8 boldStyle = (juce::uint8) juce::Font::bold;

const juce::Colour backdropColour { 0xb0010508u };
const juce::Colour cardColour { 0xf20a1d26u };

} // namespace

ShapeSavePanel::ShapeSavePanel(const Uvo::ShapeData& shapeToSave, const juce::String& initialName,
                               ResultCallback callback)
    : shape(shapeToSave), onResult(std::move(callback))
{
    setWantsKeyboardFocus(true);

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

    nameEditor.setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(maxNameLength, {}), true);
    nameEditor.setText(initialName, false);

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
    nameExists = name.isNotEmpty() && Uvo::shapeFileFor(name).existsAsFile();
    repaint();
}

void ShapeSavePanel::report(bool saved, const juce::String& name)
{
    closing = true;
    setVisible(false);

    if (onResult != nullptr)
        onResult(saved, name);
}

void ShapeSavePanel::confirm()
{
    if (closing)
        return;

    const auto name = currentName();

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

    // Flagged before the write, so nothing the write or the callback sets off reports again.
    closing = true;
    const auto saved = Uvo::saveUserShape(name, shape);
    report(saved, name);
}

void ShapeSavePanel::cancel()
{
    if (closing)
        return;

    report(false, {});
}

bool ShapeSavePanel::keyPressed(const juce::KeyPress& key)
{
    // Reached when the panel itself holds the focus (after a click in the card): Return and
    // Escape act as they do in the name editor rather than travel on to the host.
    const auto code = key.getKeyCode();

    if ((code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey) && overlay::isPlainKey(key))
    {
        if (code == juce::KeyPress::returnKey)
            confirm();
        else
            cancel();

        return true;
    }

    return false;
}

void ShapeSavePanel::mouseDown(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();

    if (confirmBounds.contains(point))
        confirm();
    else if (cancelBounds.contains(point))
        cancel();
    else if (!cardBounds.contains(point))
        cancel();
}

void ShapeSavePanel::mouseMove(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    const auto now = cancelBounds.contains(point) ? 1 : confirmBounds.contains(point) ? 2 : 0;

    if (now != hovered)
    {
        hovered = now;
        repaint();
    }
}

void ShapeSavePanel::mouseExit(const juce::MouseEvent&)
{
    if (hovered != 0)
    {
        hovered = 0;
        repaint();
    }
}

void ShapeSavePanel::parentHierarchyChanged()
{
    if (!isShowing())
        return;

    juce::MessageManager::callAsync(
        [safe = juce::Component::SafePointer<ShapeSavePanel>(this)]
        {
            if (safe == nullptr || !safe->isShowing())
                return;

            safe->nameEditor.grabKeyboardFocus();
            safe->nameEditor.selectAll();
        });
}

void ShapeSavePanel::resized()
{
    const auto c = getWidth() / 2;

    cardBounds = { c - 170, 80, 340, 128 };
    nameEditor.setBounds(c - 152, 116, 304, 30);
    cancelBounds = { c - 152, 168, 110, 26 };
    confirmBounds = { c + 22, 168, 130, 26 };
}

void ShapeSavePanel::paint(juce::Graphics& g)
{
    g.fillAll(backdropColour);

    g.setColour(cardColour);
    g.fillRoundedRectangle(cardBounds.toFloat(), 10.0f);
    g.setColour(Palette::accent.withAlpha((juce::uint8) 0x73));
    g.drawRoundedRectangle(overlay::halfInset(cardBounds), 10.0f, 1.2f);

    g.setColour(Palette::accent);
    g.setFont(cachedFont(10.0f, boldStyle, 0.2f));
    g.drawText("ENREGISTRER MA COURBE",
               juce::Rectangle<int>(cardBounds.getX() + 18, cardBounds.getY() + 6,
                                    juce::jmax(cardBounds.getWidth() - 36, 0), 36),
               juce::Justification::centredLeft, true);

    const juce::Rectangle<int> noteBox(cardBounds.getX() + 18, nameEditor.getBottom() + 3,
                                       juce::jmax(cardBounds.getWidth() - 36, 0), 16);
    g.setFont(cachedFont(9.0f, plainStyle, 0.0f));
    g.setColour(nameExists ? Palette::warm : Palette::dim);
    g.drawText(noteText(), noteBox, juce::Justification::centredLeft, true);

    drawButton(g, cancelBounds, "ANNULER", false, hovered == 1);
    drawButton(g, confirmBounds, nameExists ? "REMPLACER" : "ENREGISTRER", true, hovered == 2);
}

void ShapeSavePanel::drawButton(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool primary,
                                bool isHovered)
{
    const auto pill = overlay::halfInset(area);
    const auto corner = pill.getHeight() / 2.0f;

    if (primary)
        g.setColour(Palette::accent.withAlpha(isHovered ? 0.45f : 0.3f));
    else
        g.setColour(Palette::white.withAlpha(isHovered ? 0.1f : 0.05f));

    g.fillRoundedRectangle(pill, corner);

    g.setColour(primary ? Palette::accent : Palette::white.withAlpha((juce::uint8) 0x40));
    g.drawRoundedRectangle(pill, corner, 1.0f);

    g.setColour(Palette::white);
    g.setFont(cachedFont(10.0f, boldStyle, 0.15f));
    g.drawText(text, area, juce::Justification::centred, true);
}
