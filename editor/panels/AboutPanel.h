#pragma once

#include "editor/panels/OverlayCard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The overlay that the info button opens: a dimmed backdrop over the whole editor with a card
// showing the product name and version, eight paragraphs on credits, licence, warranty,
// privacy, source code and trademarks, the wave-mark logo, and the buttons LICENCE (opens the
// licence text in the browser) and FERMER. FERMER, a click on the backdrop, Escape or Return
// close it: it hides, calls onClose once, and waits for its owner to remove it.
class AboutPanel : public OverlayCard
{
public:
    enum HoveredButton
    {
        hoveredLicence = hoveredSecondary,
        hoveredClose = hoveredPrimary
    };

    struct Paragraph
    {
        juce::String text;
        float fontHeight = 9.5f;
        bool bold = false;
        juce::Colour colour;
        int height = 0; // laid-out height, set by layoutText
    };

    // Where everything goes for a panel of a given size, given the laid-out paragraph heights.
    struct Layout
    {
        bool twoColumns = false;
        int gap = 8;        // after each paragraph
        int split = 0;      // first paragraph of the right column (two columns only)
        int textHeight = 0; // the height of the tallest column, at least the logo's
        juce::Rectangle<int> card, logo, licence, close;
        std::vector<juce::Rectangle<int>> paragraphs;
    };

    AboutPanel(const juce::String& productName, const juce::String& version, std::function<void()> onClose);
    ~AboutPanel() override;

    void resized() override;

    // Hides the panel and calls onClose, the first time only.
    void close();

    // Paragraph widths for a panel width: one column, and each column of two.
    static int oneColumnTextWidth(int panelWidth);
    static int twoColumnTextWidth(int panelWidth);

    // Whether paragraphs of these heights (laid out at the one-column width) need two columns.
    static bool needsTwoColumns(int panelHeight, const std::vector<int>& oneColumnHeights);

    // The whole layout, from heights laid out at the width the column count asks for.
    static Layout computeLayout(int panelWidth, int panelHeight, const std::vector<int>& heights, bool twoColumns);

    // The eight paragraphs for a product name and version, in display order.
    static std::vector<Paragraph> makeParagraphs(const juce::String& productName, const juce::String& version);

    // The web page that LICENCE opens: the text of the GNU AGPL version 3.
    static juce::URL licencePage();

    const std::vector<Paragraph>& getParagraphs() const noexcept { return paragraphs; }
    const std::vector<juce::Rectangle<int>>& getParagraphBounds() const noexcept { return layoutBounds; }
    juce::Rectangle<int> getLicenceBounds() const noexcept { return getSecondaryBounds(); }
    juce::Rectangle<int> getCloseBounds() const noexcept { return getPrimaryBounds(); }
    juce::Rectangle<int> getLogoBounds() const noexcept { return logoBounds; }
    int getParagraphGap() const noexcept { return paragraphGap; }
    const juce::Image& getLogo() const noexcept { return logo; }

private:
    void paintCard(juce::Graphics&) override;
    juce::String primaryLabel() const override { return "FERMER"; }
    juce::String secondaryLabel() const override { return "LICENCE"; }
    void primaryPressed() override { close(); }
    void secondaryPressed() override;
    void backdropPressed() override { close(); }
    void returnPressed() override { close(); }
    void escapePressed() override { close(); }

    void layoutText(int width);

    juce::String productName;
    juce::String version;
    std::function<void()> onClose;
    std::vector<Paragraph> paragraphs;
    std::vector<juce::TextLayout> layouts;
    std::vector<juce::Rectangle<int>> layoutBounds;
    juce::Rectangle<int> logoBounds;
    juce::Image logo;
    int paragraphGap = 8;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutPanel)
};
