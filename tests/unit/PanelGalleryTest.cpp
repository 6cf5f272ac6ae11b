// Renders the curve menu, the save panel and the About panel into PNGs next to the test
// binary, to be looked at: shape_menu.png, save_panel.png, save_panel_replace.png and
// about_panel.png. No pixel comparison: fonts differ between machines.

#include "common/TempHome.h"
#include "editor/ShapeMenu.h"
#include "editor/UvoContent.h"
#include "editor/look/LiquidLook.h"
#include "editor/look/Palette.h"
#include "editor/look/UiCaches.h"
#include "editor/panels/AboutPanel.h"
#include "editor/panels/ShapeSavePanel.h"
#include "engine/UvoAudioProcessor.h"
#include "unit/PanelTestSupport.h"

#include <gtest/gtest.h>

namespace
{
juce::File outputFile(const juce::String& name)
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory().getChildFile(name);
}

void writePng(const juce::Image& image, const juce::String& name)
{
    const auto file = outputFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
}

// The menu window cannot be opened without a display, so its items are drawn here the way
// JUCE's menu window draws them: the look's background, then each item at its ideal height.
juce::Image renderMenu(const juce::PopupMenu& menu, juce::LookAndFeel& look, int highlightedId, float scale)
{
    const auto options = juce::PopupMenu::Options().withMinimumWidth(220);
    const auto border = look.getPopupMenuBorderSizeWithOptions(options);
    const auto standardHeight = 0;

    struct Row
    {
        const juce::PopupMenu::Item* item;
        int height;
    };
    juce::Array<Row> rows;
    int width = 220;
    int height = 2 * border;

    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSizeWithOptions(item.text, item.isSeparator, standardHeight, w, h, options);
        width = juce::jmax(width, w + 2 * border);
        rows.add({ &item, h });
        height += h;
    }

    juce::Image image(juce::Image::ARGB, juce::roundToInt((float) width * scale),
                      juce::roundToInt((float) height * scale), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    look.drawPopupMenuBackgroundWithOptions(g, width, height, options);

    int y = border;
    for (const auto& row : rows)
    {
        const juce::Rectangle<int> area(border, y, width - 2 * border, row.height);
        if (row.item->isSectionHeader)
            look.drawPopupMenuSectionHeaderWithOptions(g, area, row.item->text, options);
        else
            look.drawPopupMenuItemWithOptions(g, area, highlightedId != 0 && row.item->itemID == highlightedId,
                                              *row.item, options);
        y += row.height;
    }
    return image;
}

// The main panel with an overlay open, as the user sees it.
juce::Image renderContent(UvoContent& content, float scale)
{
    return content.createComponentSnapshot(content.getLocalBounds(), true, scale);
}

TEST(PanelGallery, WritesMenuAndPanelImages)
{
    const ScopedAnimationClockOverride frozenClock(1234.5);
    const UiCacheGuard guard;
    TempHome home;
    if (!home.available())
        GTEST_SKIP() << "needs a home folder the test can redirect";

    LiquidLook look;

    // The menu with a few curves, the second one under the pointer, and the factory sub-menu.
    for (const auto* name :
         { "Kick.uvoshape", "Kick.alt.uvoshape", "Pompe lente.uvoshape", "\xc3\xa9t\xc3\xa9.uvoshape" })
        home.writeCurveFile(juce::String::fromUTF8(name), "x");

    const auto files = Uvo::listUserShapes();
    const auto menu = buildShapeMenu(files, &look);
    const auto main = renderMenu(menu, look, menuIdUserShapeBase + 1, 2.0f);

    juce::PopupMenu::MenuItemIterator it(menu);
    const juce::PopupMenu* factory = nullptr;
    while (it.next())
        if (it.getItem().subMenu != nullptr)
            factory = it.getItem().subMenu.get();
    ASSERT_NE(factory, nullptr);
    const auto sub = renderMenu(*factory, look, menuIdFactoryBase + 11, 2.0f);

    // Both menus side by side, and below them the placeholder and long-list endings.
    const auto empty = renderMenu(buildShapeMenu({}, &look), look, 0, 2.0f);
    juce::Array<juce::File> many;
    for (int i = 0; i < 903; ++i)
        many.add(home.curveFolder().getChildFile("c" + juce::String(i) + ".uvoshape"));
    juce::PopupMenu lastItems;
    {
        // Only the end of the long list: the last listed file and the ellipsis.
        const auto longMenu = buildShapeMenu(many, &look);
        lastItems.setLookAndFeel(&look);
        int index = 0;
        for (juce::PopupMenu::MenuItemIterator li(longMenu); li.next(); ++index)
            if (index >= 898 && index <= 901)
                lastItems.addItem(li.getItem());
    }
    const auto tail = renderMenu(lastItems, look, 0, 2.0f);

    const auto pad = 24;
    juce::Image sheet(
        juce::Image::ARGB, main.getWidth() + sub.getWidth() + empty.getWidth() + 4 * pad,
        juce::jmax(main.getHeight(), sub.getHeight(), empty.getHeight() + tail.getHeight() + pad) + 2 * pad, true);
    {
        juce::Graphics g(sheet);
        g.fillAll(juce::Colour(0xff0a1d26));
        g.drawImageAt(main, pad, pad);
        g.drawImageAt(sub, 2 * pad + main.getWidth(), pad);
        g.drawImageAt(empty, 3 * pad + main.getWidth() + sub.getWidth(), pad);
        g.drawImageAt(tail, 3 * pad + main.getWidth() + sub.getWidth(), 2 * pad + empty.getHeight());
    }
    writePng(sheet, "shape_menu.png");

    // The save panel as it opens, then over an existing name with the pointer on REMPLACER, and
    // the About panel with the pointer on FERMER, each over the main panel.
    UvoAudioProcessor processor;
    {
        UvoContent content(processor);
        content.setBounds(0, 0, UvoContent::designWidth, UvoContent::designHeight);
        content.openSavePanel();
        ASSERT_NE(content.shownSavePanel(), nullptr);
        writePng(renderContent(content, 2.0f), "save_panel.png");
    }
    {
        home.writeCurveFile("Ma courbe.uvoshape", "<UVOSHAPE points=\"0,0,0;1,1,0\"/>");
        UvoContent content(processor);
        content.setBounds(0, 0, UvoContent::designWidth, UvoContent::designHeight);
        content.openSavePanel();
        ASSERT_NE(content.shownSavePanel(), nullptr);
        auto& panel = *content.shownSavePanel();
        panel.mouseMove(paneltest::mouseAt(panel, panel.getConfirmBounds().getCentre()));
        ASSERT_TRUE(panel.willReplace());
        writePng(renderContent(content, 2.0f), "save_panel_replace.png");
    }
    {
        UvoContent content(processor);
        content.setBounds(0, 0, UvoContent::designWidth, UvoContent::designHeight);
        content.showAbout();
        ASSERT_NE(content.shownAboutPanel(), nullptr);
        auto& about = *content.shownAboutPanel();
        about.mouseMove(paneltest::mouseAt(about, about.getCloseBounds().getCentre()));
        writePng(renderContent(content, 1.0f), "about_panel.png");
        writePng(renderContent(content, 2.0f), "about_panel@2x.png");
    }

    paneltest::pumpMessages();
}
} // namespace
