/*
 * Builds, lays out and draws the about card. makeParagraphs fixes the texts. layoutText measures
 * each paragraph at a width, keeping its TextLayout and storing its height back into the
 * paragraph. computeLayout turns those heights into the rectangles for the card, logo, buttons and
 * paragraphs. resized runs these in order and hands the card and button rectangles to OverlayCard.
 * paintCard draws the title, version, stored layouts and logo, and OverlayCard draws the backdrop
 * and buttons around them. The layout helpers are static and depend only on their arguments.
 */
#include "editor/panels/AboutPanel.h"

#include "editor/ProductInfo.h"
#include "editor/SystemShell.h"
#include "editor/look/Palette.h"
#include "editor/look/UiCaches.h"

#include "UvoResources.h"

#include <algorithm>
#include <numeric>

namespace
{
// The logo box; its height is also the floor of the text height in computeLayout, so the card is
// never shorter than the logo plus its chrome.
constexpr int logoWidth = 110;
constexpr int logoHeight = 103;
constexpr int cardChrome = 100; // title band above the text, button row below it

const juce::Colour versionColour { 0xff6f8f9bu };

// The literals carry UTF-8 escape bytes; fromUTF8 decodes them as UTF-8 rather than taking each
// byte as one character.
juce::String utf8(const char* text) { return juce::String::fromUTF8(text); }

// Sums heights[begin, end) with a gap after every paragraph, the last included; begin == end gives
// 0. Example: heights {20, 30}, gap 8 gives 28 + 38 = 66.
int sumWithGap(const std::vector<int>& heights, size_t begin, size_t end, int gap)
{
    int total = 0;
    for (auto i = begin; i < end; ++i)
        total += heights[i] + gap;
    return total;
}

// The paragraph gap of one column: 8, or 4 when 8 would not fit.
int oneColumnGap(int panelHeight, const std::vector<int>& heights)
{
    // The 12 is taken off the panel height for the margin. Example: eight paragraphs totalling 400
    // at gap 8 give 464 + 100 = 564; in a 560 panel the limit is 548, so the gap drops to 4.
    return sumWithGap(heights, 0, heights.size(), 8) + cardChrome > panelHeight - 12 ? 4 : 8;
}
} // namespace

// OverlayCard keeps this style as a const member, so these colours hold for the panel's whole
// life.
OverlayCard::Style aboutCardStyle()
{
    OverlayCard::Style style;
    style.backdrop = juce::Colour(0xc0010508u);
    style.card = juce::Colour(0xf40a1d26u);
    style.outline = Palette::accent.withAlpha((juce::uint8) 0x73);
    // 0.3 and 0.45, 0.05 and 0.1 of full opacity, rounded to the nearest byte, halves to even.
    style.primaryFill = Palette::accent.withAlpha((juce::uint8) 0x4c);
    style.primaryFillLit = Palette::accent.withAlpha((juce::uint8) 0x73);
    style.secondaryFill = Palette::white.withAlpha((juce::uint8) 0x0d);
    style.secondaryFillLit = Palette::white.withAlpha((juce::uint8) 0x1a);
    style.primaryOutline = Palette::accent;
    style.secondaryOutline = Palette::white.withAlpha((juce::uint8) 0x40);
    style.labelColour = Palette::white;
    style.labelFont = cachedFont(9.5f, (juce::uint8) juce::Font::bold, 0.15f);
    return style;
}

AboutPanel::AboutPanel(const juce::String& name, const juce::String& versionText, std::function<void()> closeCallback)
    : OverlayCard(aboutCardStyle()), productName(name), version(versionText), onClose(std::move(closeCallback))
{
    // The panel's painting is cached as an image. Non-opaque because the backdrop is translucent
    // and the editor must show through it.
    setBufferedToImage(true);
    setOpaque(false);

    // Paragraphs are built once, with height 0, until resized runs layoutText; before that,
    // layouts is empty and paintCard draws no paragraphs.
    paragraphs = makeParagraphs(productName, version);
    // ImageCache returns an invalid image if the resource can't be decoded; paintCard checks
    // isValid before drawing.
    logo = juce::ImageCache::getFromMemory(UvoResources::uvo_wave_mark_png, UvoResources::uvo_wave_mark_pngSize);
}

AboutPanel::~AboutPanel() = default;

juce::URL AboutPanel::licencePage() { return juce::URL("https://www.gnu.org/licenses/agpl-3.0.html"); }

std::vector<AboutPanel::Paragraph> AboutPanel::makeParagraphs(const juce::String& name, const juce::String& versionText)
{
    const auto body = Palette::white.withAlpha((juce::uint8) 0xd9);
    const auto archive = ProductInfo::sourceArchiveName(name, versionText);

    std::vector<Paragraph> list;
    const auto add = [&list](const juce::String& text, float height, bool bold, juce::Colour colour) {
        // The trailing 0 is the height, filled in later by layoutText; the order here is the
        // display order and the order the column split counts in.
        list.push_back({ text, height, bold, colour, 0 });
    };

    add(utf8("Droits d'auteur : \xc2\xa9 2026 BRESK Darariv."), 9.5f, false, body);
    add(name
            + utf8(" est une cr\xc3\xa9"
                   "ation de BRESK Darariv, label et collectif ; d\xc3\xa9veloppement : "
                   "l'\xc3\xa9quipe Uvo de BRESK Darariv."),
        9.5f, true, Palette::accent);
    add(utf8("Licence : ") + name
            + utf8(" est un logiciel libre, sous licence publique g\xc3\xa9n\xc3\xa9rale GNU Affero, version 3 "
                   "(GNU AGPL v3). Vous pouvez le redistribuer et le modifier selon ses termes ; "
                   "le texte complet accompagne chaque version (fichier LICENSE)."),
        9.5f, false, body);
    add(utf8("Texte de la licence : publi\xc3\xa9 par la Free Software Foundation sur gnu.org ; "
             "le bouton LICENCE l'ouvre."),
        9.5f, false, body);
    add(utf8("Garantie : ") + name
            + utf8(" est fourni tel quel, SANS AUCUNE GARANTIE, ni expresse ni implicite, notamment de qualit\xc3\xa9 "
                   "marchande ou d'ad\xc3\xa9quation \xc3\xa0 un usage particulier ; voir la GNU AGPL v3."),
        9.5f, false, body);
    add(utf8("Confidentialit\xc3\xa9 : ") + name
            + utf8(" ne collecte aucune donn\xc3\xa9"
                   "e et ne se connecte jamais \xc3\xa0 Internet. ")
            + utf8("Le bouton LICENCE ouvre une page dans votre navigateur."),
        9.5f, false, body);
    add(utf8("Code source : publi\xc3\xa9 avec chaque version (archive ") + archive + ").", 9.5f, false, body);
    // This last paragraph is smaller and dimmer than the rest.
    add(utf8("Construit avec JUCE 7.0.5 (GNU GPL v3 ; ses modules de base sous licence ISC) et le SDK VST\xc2\xae 3 "
             "de Steinberg fourni avec JUCE 7.0.5 (licence VST3 de Steinberg ou GNU GPL v3, certains fichiers sous "
             "licence BSD \xc3\xa0 3 clauses) ; autres composants et licences : fichier THIRD-PARTY-NOTICES. "
             "VST est une marque d\xc3\xa9pos\xc3\xa9"
             "e de Steinberg Media Technologies GmbH. ")
            + utf8("Audio Units, Mac et macOS sont des marques d'Apple Inc. ")
            + utf8("Ableton et Live sont des marques d'Ableton AG ; ") + name
            + utf8(" n'est ni affili\xc3\xa9 \xc3\xa0 Ableton AG ni approuv\xc3\xa9 par elle."),
        8.0f, false, Palette::dim);

    return list;
}

// Card width (capped at 640, with 12 px margins) less 172: 44 of inner padding, the 110-px logo
// and the 18-px gap before it. Example: width 1000 gives 640 - 172 = 468, the same textWidth
// computeLayout finds.
int AboutPanel::oneColumnTextWidth(int panelWidth) { return juce::jmin(panelWidth - 24, 640) - 172; }

// As in one column, plus 18 between the columns, halved. Example: width 1000 gives (880 - 190) / 2
// = 345; an odd remainder lands in the right column in computeLayout.
int AboutPanel::twoColumnTextWidth(int panelWidth) { return (juce::jmin(panelWidth - 24, 880) - 190) / 2; }

bool AboutPanel::needsTwoColumns(int panelHeight, const std::vector<int>& heights)
{
    const auto gap = oneColumnGap(panelHeight, heights);
    // Repeats the fit test with the gap oneColumnGap chose, so this is true only when even the
    // 4-px gap overflows.
    return sumWithGap(heights, 0, heights.size(), gap) + cardChrome > panelHeight - 12;
}

AboutPanel::Layout AboutPanel::computeLayout(int w, int h, const std::vector<int>& heights, bool twoColumns)
{
    Layout result;
    // With fewer than two paragraphs there is nothing to split, so the request for two columns is
    // dropped.
    result.twoColumns = twoColumns && heights.size() > 1;

    int cardWidth = 0;
    int columnWidth = 0;

    if (result.twoColumns)
    {
        cardWidth = juce::jmin(w - 24, 880);
        columnWidth = twoColumnTextWidth(w);
        result.gap = 6;

        // The split that leaves the taller column lowest; the earlier one on ties.
        int best = std::numeric_limits<int>::max();
        // Each split leaves both columns non-empty, and each column's cost counts its trailing
        // gap. Example: heights {40, 30, 30, 20} at gap 6 give 98, 82 and 118 for s = 1, 2 and 3,
        // so split 2 and textHeight 82.
        for (size_t s = 1; s < heights.size(); ++s)
        {
            const auto cost = juce::jmax(sumWithGap(heights, 0, s, 6), sumWithGap(heights, s, heights.size(), 6));
            if (cost < best)
            {
                best = cost;
                result.split = (int) s;
            }
        }
        result.textHeight = best;
    }
    else
    {
        cardWidth = juce::jmin(w - 24, 640);
        result.gap = oneColumnGap(h, heights);
        result.textHeight = sumWithGap(heights, 0, heights.size(), result.gap);
    }

    result.textHeight = juce::jmax(result.textHeight, logoHeight);
    const auto cardHeight = result.textHeight + cardChrome;
    // Centred on integer halves. Example: width 1000 with cardWidth 880 gives x = 500 - 440 = 60.
    result.card = { w / 2 - cardWidth / 2, h / 2 - cardHeight / 2, cardWidth, cardHeight };

    const auto& card = result.card;
    // Clamped at 0 so a tiny panel yields empty rectangles rather than negative widths.
    const auto innerWidth = juce::jmax(card.getWidth() - 44, 0);
    const auto innerLeft = card.getX() + 22;
    const auto contentTop = card.getY() + 46;

    const auto logoW = juce::jmin(innerWidth, logoWidth);
    result.logo = { card.getRight() - 22 - logoW, contentTop, logoW, logoHeight };

    // The 18-px gap before the logo shrinks with the space left, so textWidth never goes negative.
    const auto textWidth = innerWidth - logoW - juce::jmin(innerWidth - logoW, 18);

    // The text area ends at card top + 46 + textHeight, and the buttons start at card bottom - 44,
    // which leaves 10 px between them within the 100-px chrome.
    const auto buttonY = card.getBottom() - 44;
    const auto closeWidth = juce::jmin(innerWidth, 100);
    result.close = { card.getRight() - 22 - closeWidth, buttonY, closeWidth, 26 };
    const auto rest = innerWidth - closeWidth;
    // The licence button sits at the left, up to 100 wide, and keeps up to 10 px clear of the
    // close button when space is short; both subtractions stay at or above 0.
    result.licence = { innerLeft, buttonY, juce::jmin(rest - juce::jmin(rest, 10), 100), 26 };

    int x = innerLeft;
    int width = textWidth;

    // One column uses the whole textWidth; the left column of two uses the column width.
    if (result.twoColumns)
        width = juce::jmin(textWidth, columnWidth);

    int y = contentTop;
    int remaining = result.textHeight;

    for (size_t i = 0; i < heights.size(); ++i)
    {
        if (result.twoColumns && (int) i == result.split)
        {
            const auto w1 = width;
            // The right column restarts at contentTop 18 px to the right and takes whatever
            // remains of textWidth, including any odd pixel.
            x = innerLeft + w1 + juce::jmin(textWidth - w1, 18);
            width = textWidth - w1 - juce::jmin(textWidth - w1, 18);
            y = contentTop;
            remaining = result.textHeight;
        }

        // remaining only shrinks, so a paragraph past the bottom of the text area gets height zero
        // rather than spilling into the button row; the spacing is trimmed the same way.
        const auto areaHeight = juce::jmin(remaining, heights[i]);
        result.paragraphs.push_back({ x, y, width, areaHeight });

        const auto spacing = juce::jmin(remaining - areaHeight, result.gap);
        y += areaHeight + spacing;
        remaining -= areaHeight + spacing;
    }

    return result;
}

void AboutPanel::layoutText(int width)
{
    // layouts is rebuilt in step with paragraphs, so index i in one matches index i in the other
    // and in layoutBounds.
    layouts.clear();

    for (auto& paragraph : paragraphs)
    {
        juce::AttributedString text;
        text.append(paragraph.text,
                    cachedFont(paragraph.fontHeight,
                               (juce::uint8)(paragraph.bold ? juce::Font::bold : juce::Font::plain), 0.0f),
                    paragraph.colour);

        juce::TextLayout laidOut;
        // Width is at least 1 so tiny panels still lay out, and the huge height limit means no
        // line is cut off.
        laidOut.createLayout(text, (float) juce::jmax(width, 1), 10000000.0f);
        // Rounding up and adding a pixel makes the integer rectangle at least as tall as the
        // measured text.
        paragraph.height = (int) std::ceil(laidOut.getHeight()) + 1;
        layouts.push_back(std::move(laidOut));
    }
}

void AboutPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    const auto heightsNow = [this]
    {
        std::vector<int> heights;
        for (const auto& paragraph : paragraphs)
            heights.push_back(paragraph.height);
        return heights;
    };

    // Measure at the one-column width first. Only if that overflows, re-measure at the narrower
    // column width, so the stored layouts always match the widths computeLayout assigns.
    layoutText(oneColumnTextWidth(w));
    auto heights = heightsNow();
    const auto twoColumns = needsTwoColumns(h, heights);

    if (twoColumns)
    {
        layoutText(twoColumnTextWidth(w));
        heights = heightsNow();
    }

    const auto result = computeLayout(w, h, heights, twoColumns);
    layoutBounds = result.paragraphs;
    // OverlayCard uses these rectangles for hover, clicks and drawing the card and buttons.
    setCardLayout(result.card, result.licence, result.close);
    logoBounds = result.logo;
    paragraphGap = result.gap;
}

void AboutPanel::paintCard(juce::Graphics& g)
{
    const auto card = getCardBounds();
    // Same 22-px side insets as computeLayout; the name is drawn at the left and the version at
    // the right of one box.
    const juce::Rectangle<int> titleBox(card.getX() + 22, card.getY() + 14, juce::jmax(card.getWidth() - 44, 0), 22);
    g.setColour(Palette::accent);
    g.setFont(cachedFont(11.0f, (juce::uint8) juce::Font::bold, 0.25f));
    g.drawText(productName.toUpperCase(), titleBox, juce::Justification::centredLeft, true);

    g.setColour(versionColour);
    g.setFont(cachedFont(9.0f, (juce::uint8) juce::Font::plain, 0.05f));
    g.drawText("v" + version, titleBox, juce::Justification::centredRight, true);

    // Bounded by both vectors, so painting before the first resized draws no paragraphs.
    for (size_t i = 0; i < layouts.size() && i < layoutBounds.size(); ++i)
        layouts[i].draw(g, layoutBounds[i].toFloat());

    if (logo.isValid())
        g.drawImage(logo, logoBounds.toFloat(), juce::RectanglePlacement::centred);
}

void AboutPanel::close()
{
    // finish is false after the first close, so FERMER, Escape, Return and backdrop clicks
    // together call onClose at most once.
    if (finish() && onClose != nullptr)
        onClose();
}

// The licence page opens each time; nothing to report when no browser opens.
void AboutPanel::secondaryPressed() { SystemShell::openWebPage(licencePage()); }
