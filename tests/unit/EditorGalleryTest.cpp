// Renders every widget of the editor in its states into one image, widget_gallery.png next to
// the test binary, to be looked at. No pixel comparison here: fonts differ between machines.

#include "editor/look/Drawing.h"
#include "editor/look/LiquidLook.h"
#include "editor/look/Palette.h"
#include "editor/look/UiCaches.h"
#include "editor/widgets/Knob.h"
#include "editor/widgets/PillButton.h"
#include "editor/widgets/PillGroup.h"
#include "engine/UvoAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Paints a button in a chosen hover/press state without a mouse.
struct ButtonState : juce::Component
{
    // Holds a reference to a button it does not own, so that button must stay alive for as long as
    // this view can paint.
    ButtonState(juce::Button& b, bool isOver, bool isDown) : button(b), over(isOver), down(isDown) {}

    // Draws the wrapped button with fixed hover and press flags by calling its paint method
    // directly, so no mouse events are needed. Buttons that are neither a PillButton nor an
    // InfoButton draw nothing.
    void paint(juce::Graphics& g) override
    {
        // The button draws into its own bounds, so it takes this view's size first. One button can
        // sit behind several views, such as mirror behind three, and each paint resizes it again.
        button.setSize(getWidth(), getHeight());
        if (auto* pill = dynamic_cast<PillButton*>(&button))
            pill->paintButton(g, over, down);
        else if (auto* info = dynamic_cast<InfoButton*>(&button))
            info->paintButton(g, over, down);
    }

    juce::Button& button;
    bool over, down;
};

// A knob dial drawn as it looks while hovered or dragged.
struct KnobState : juce::Component
{
    LiquidKnobLook look;

    // Time comes from animationClock, which the test freezes, so the knob always draws the same
    // frame. The angles run from 1.25π to 2.75π, a 1.5π sweep, the same as renderKnob in the look
    // tests.
    void paint(juce::Graphics& g) override
    {
        look.time = animationClock();
        look.startAngle = juce::MathConstants<float>::pi * 1.25f;
        look.endAngle = juce::MathConstants<float>::pi * 2.75f;
        drawLiquidKnob(g, 0, 0, getWidth(), getHeight(), look);
    }
};

// Owns every widget and places each one at fixed coordinates on a 720 by 480 canvas, one row per
// glass card.
struct Gallery : juce::Component
{
    explicit Gallery(juce::AudioProcessorValueTreeState& state)
        : amount(state, "amount", "Amount", false, "Profondeur"), tension(state, "tension", "Tension", true, {}),
          smooth(state, "smooth", "Lissage", false, {}), nudge(state, "nudge", "Nudge", true, {}),
          threshold(state, "threshold", "Seuil", false, {}),
          crossover(state, "crossover", juce::String::fromUTF8("Fr\xc3\xa9q"), false, {}),
          rate(*state.getParameter("rate"), { "1/16", "1/8", "1/4T", "1/8.", "1/4", "1/2", "1 MES" }, false),
          trigger(*state.getParameter("trigger"), { "SYNC", "MIDI", "AUDIO" }, false),
          band(*state.getParameter("band"), { "PLEIN", "GRAVES", "AIGUS" }, true),
          grid({ juce::String::fromUTF8("\xe2\x80\x94"), "4", "8", "16", "32" }), info("Uvo"),
          emptyGroup(juce::StringArray()),
          verticalRate(*state.getParameter("rate"), { "1/16", "1/8", "1/4T", "1/8.", "1/4", "1/2", "1 MES" }, true)
    {
        // The look is set before any child is added, so the children inherit it. The destructor
        // unsets it before the look member is destroyed.
        setLookAndFeel(&look);
        // Opaque is allowed because paint covers the whole area with the backdrop.
        setOpaque(true);

        // A maxSize above 60 gives a large knob with a 14-point bold value box, as the look's font
        // tests show.
        amount.slider.getProperties().set("maxSize", 136.0);
        amount.textBoxHeight = 18;

        place(amount, 10, 30, 196, 158);
        place(tension, 216, 30, 96, 74);
        place(smooth, 316, 30, 96, 74);
        place(nudge, 216, 112, 56, 86);
        place(threshold, 276, 112, 56, 86);
        place(crossover, 336, 112, 56, 86);
        amount.resized();

        // The hot, bipolar and phase states are written straight into each dial's look, so no
        // mouse is involved.
        hotSmall.look.sliderPos = 0.62f;
        hotSmall.look.hot = true;
        hotSmall.look.phase = 1.0f;
        place(hotSmall, 430, 30, 60, 60);
        hotBipolar.look.sliderPos = 0.3f;
        hotBipolar.look.bipolar = true;
        hotBipolar.look.hot = true;
        place(hotBipolar, 500, 30, 60, 60);
        hotLarge.look.sliderPos = 0.85f;
        hotLarge.look.maxSize = 136.0f;
        hotLarge.look.hot = true;
        place(hotLarge, 570, 30, 140, 140);
        cramped.look.sliderPos = 0.5f;
        // At 14 by 14 pixels the knob has room for a ring but not for its body.
        place(cramped, 430, 110, 14, 14);

        // Buttons, each kind, as the main panel sets them up.
        const std::pair<const char*, int> kinds[] = { { "\xc3\x89"
                                                        "DITER",
                                                        1 },
                                                      { "", 2 },
                                                      { "", 3 },
                                                      { "MIROIR", 4 },
                                                      { "INVERSER", 5 },
                                                      { "EFFACER", 6 },
                                                      { "MES COURBES", 9 },
                                                      { "ENREGISTRER", 7 } };
        int x = 10;
        for (const auto& [text, kind] : kinds)
        {
            const auto caption = juce::String::fromUTF8(text);
            auto* b = buttons.add(new PillButton(caption, kind));
            // Empty captions get a 34-wide pill with a 9-point font. Kinds 7 and above get 100.
            // For example, "MES COURBES" (kind 9) is 100 wide and "MIROIR" (kind 4) is 78.
            const auto w = caption.isEmpty() ? 34 : (kind >= 7 ? 100 : 78);
            if (caption.isEmpty())
                b->fontHeight = 9.0f;
            if (kind == 7 || kind == 9)
                b->colour = Palette::warm;
            place(*b, x, 220, w, 22);
            // Pills sit side by side with an 8-unit gap.
            x += w + 8;
        }

        // States: idle / hovered / pressed / disabled / active / active hovered / disabled undo.
        mirror = std::make_unique<PillButton>("MIROIR", 4);
        okButton = std::make_unique<PillButton>("OK", 1);
        okButton->active = true;
        disabledMirror = std::make_unique<PillButton>("MIROIR", 4);
        disabledMirror->setEnabled(false);
        disabledUndo = std::make_unique<PillButton>("", 2);
        disabledUndo->setEnabled(false);
        warmSave = std::make_unique<PillButton>("ENREGISTRER", 7);
        warmSave->colour = Palette::warm;

        const struct
        {
            juce::Button* button;
            bool over, down;
            int w;
        } states[] = {
            { mirror.get(), false, false, 78 },       { mirror.get(), true, false, 78 },
            { mirror.get(), true, true, 78 },         { disabledMirror.get(), true, false, 78 },
            { okButton.get(), false, false, 78 },     { okButton.get(), true, false, 78 },
            { disabledUndo.get(), false, false, 34 }, { warmSave.get(), true, false, 100 },
        };
        // The second button row starts again at the left edge, at y 254.
        x = 10;
        for (const auto& s : states)
        {
            place(*stateViews.add(new ButtonState(*s.button, s.over, s.down)), x, 254, s.w, 22);
            x += s.w + 8;
        }

        // The info button is placed as a real child. The three state views after it paint this
        // same object, resizing it in turn.
        place(info, 10, 290, 20, 20);
        place(*stateViews.add(new ButtonState(info, true, false)), 40, 290, 20, 20);
        place(*stateViews.add(new ButtonState(info, true, true)), 70, 290, 20, 20);
        place(*stateViews.add(new ButtonState(info, false, false)), 100, 286, 28, 28);

        place(rate, 10, 340, 224, 20);
        // Which pill is hovered or selected is set directly by index, here the second pill of
        // rate.
        rate.hovered = 1;
        place(trigger, 250, 340, 180, 20);
        place(band, 450, 330, 56, 70);
        place(grid, 10, 380, 150, 20);
        grid.selected = 2;
        // This chooser has no choices. The test below expects it to change no pixels.
        place(emptyGroup, 180, 380, 100, 20);
        place(verticalRate, 530, 300, 44, 170);
        verticalRate.hovered = 5;
    }

    ~Gallery() override { setLookAndFeel(nullptr); }

    // Children are added in the order of these calls, and the test matches getChildComponent(i) to
    // the area it recorded at the same index.
    void place(juce::Component& c, int x, int y, int w, int h)
    {
        addAndMakeVisible(c);
        c.setBounds(x, y, w, h);
    }

    // Draws the backdrop, the particles, four glass cards behind the widget rows, and captions
    // naming each state in order.
    void paint(juce::Graphics& g) override
    {
        drawLiquidBackground(g, getLocalBounds().toFloat());
        drawParticles(g, getLocalBounds().toFloat());
        drawGlassCard(g, { 4.0f, 4.0f, 412.0f, 200.0f }, 12.0f);
        drawGlassCard(g, { 424.0f, 4.0f, 292.0f, 200.0f }, 12.0f);
        drawGlassCard(g, { 4.0f, 210.0f, 712.0f, 110.0f }, 12.0f);
        drawGlassCard(g, { 4.0f, 326.0f, 712.0f, 150.0f }, 12.0f);

        g.setColour(Palette::dim);
        g.setFont(cachedFont(8.0f, (juce::uint8) juce::Font::bold, 0.1f));
        g.drawText("KNOBS", 12, 8, 200, 14, juce::Justification::left);
        g.drawText("HOT SMALL / HOT BIPOLAR / HOT LARGE / CRAMPED", 430, 8, 280, 14, juce::Justification::left);
        g.drawText("STATES: IDLE, OVER, DOWN, DISABLED, ACTIVE, ACTIVE OVER, DISABLED UNDO, WARM OVER", 12, 278, 600,
                   10, juce::Justification::left);
        g.drawText("INFO: IDLE, OVER, DOWN, 28", 140, 296, 300, 14, juce::Justification::left);
    }

    // Declared first, so it is destroyed after every widget that uses it.
    LiquidLook look;
    Knob amount, tension, smooth, nudge, threshold, crossover;
    KnobState hotSmall, hotBipolar, hotLarge, cramped;
    juce::OwnedArray<PillButton> buttons;
    std::unique_ptr<PillButton> mirror, okButton, disabledMirror, disabledUndo, warmSave;
    juce::OwnedArray<ButtonState> stateViews;
    PillGroup rate, trigger, band;
    PillChooser grid;
    InfoButton info;
    PillChooser emptyGroup;
    PillGroup verticalRate;
};
} // namespace

// Parameters are set to non-default values first, so knobs and pill groups show positions other
// than their defaults.
TEST(EditorGallery, RendersEveryWidgetIntoOneImage)
{
    UvoAudioProcessor processor;
    auto& state = processor.apvts;
    auto setPlain = [&state](const char* id, float v)
    {
        auto* p = state.getParameter(id);
        // The host call takes a normalised value, so each plain value goes through the parameter's
        // own range. For example, nudge -6 becomes its position within the nudge range.
        p->setValueNotifyingHost(p->convertTo0to1(v));
    };
    setPlain("tension", 35.0f);
    setPlain("smooth", 20.0f);
    setPlain("nudge", -6.0f);
    setPlain("trigger", 2.0f);
    setPlain("band", 1.0f);

    // Both undo themselves however the test ends, so nothing leaks into later tests.
    const ScopedAnimationClockOverride frozenClock(1234.5);
    const UiCacheGuard guard;
    {
        Gallery gallery(state);
        gallery.setSize(720, 480);
        // Renders at scale 2, so the 720-wide gallery gives a 1440-pixel image.
        const auto image = gallery.createComponentSnapshot(gallery.getLocalBounds(), true, 2.0f);
        EXPECT_EQ(image.getWidth(), 1440);

        const auto file = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                              .getParentDirectory()
                              .getChildFile("widget_gallery.png");
        // The old file is removed so the stream writes a fresh file rather than adding to an
        // earlier one.
        file.deleteFile();
        {
            // The inner scope closes the stream before the file size is read.
            juce::FileOutputStream out(file);
            ASSERT_TRUE(out.openedOk());
            ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
        }
        EXPECT_GT(file.getSize(), 10000);
        std::cout << "widget gallery: " << file.getFullPathName() << std::endl;

        // Every widget shows: against the same gallery with the widgets
        // hidden, a fair share of the pixels of each widget's area differs.
        // Only the chooser without choices draws nothing.
        std::vector<juce::Rectangle<int>> areas;
        // Records each child's bounds scaled by 2 into image pixels, then hides the child. The
        // bare snapshot then holds only the backdrop, the cards and the captions.
        for (auto* child : gallery.getChildren())
        {
            areas.push_back(child->getBounds() * 2);
            child->setVisible(false);
        }
        const auto bare = gallery.createComponentSnapshot(gallery.getLocalBounds(), true, 2.0f);
        const juce::Image::BitmapData shown(image, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData hidden(bare, juce::Image::BitmapData::readOnly);

        for (size_t i = 0; i < areas.size(); ++i)
        {
            // Clips each area to the image so that pixel reads stay in range.
            const auto area = areas[i].getIntersection({ image.getWidth(), image.getHeight() });
            int changed = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    changed += shown.getPixelColour(x, y) != hidden.getPixelColour(x, y) ? 1 : 0;

            // The index matches because areas were pushed in child order.
            auto* child = gallery.getChildComponent((int) i);
            const bool drawsNothing = child == &gallery.emptyGroup;
            // Gives the fraction of changed pixels, with jmax guarding against an empty area. For
            // example, a 60 by 60 hot knob covers 120 by 120 = 14400 image pixels, so more than
            // 1440 of them must differ.
            const auto share = (double) changed / juce::jmax(1, area.getWidth() * area.getHeight());
            if (drawsNothing)
            {
                // Any changed pixel here means the empty chooser drew something.
                EXPECT_EQ(changed, 0) << "child " << i << " at " << areas[i].toString();
            }
            else
            {
                EXPECT_GT(share, 0.1) << "child " << i << " at " << areas[i].toString();
            }
        }
    }
}
