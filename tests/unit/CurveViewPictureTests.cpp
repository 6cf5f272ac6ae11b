// The curve view drawn: PNGs next to the test binary to be looked at, and the structural pixel
// checks that catch real faults (the playhead on the drawn curve, no liquid above the level,
// no handle on a segment too narrow for one). No golden images.

#include "CurveViewTestSupport.h"

#include "editor/look/Palette.h"

#include <cmath>
#include <iostream>
#include <utility>

using namespace CurveViewTesting;

namespace
{
// One cycle of a quarter note at 120 BPM and 48 kHz.
constexpr int cycleSamples = 24000;

void savePng(const juce::Image& image, const char* name)
{
    const auto file =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory().getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    std::cout << "curve view picture: " << file.getFullPathName() << std::endl;
}

bool samePixel(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) <= 1 && std::abs(a.getGreen() - b.getGreen()) <= 1
           && std::abs(a.getBlue() - b.getBlue()) <= 1 && std::abs(a.getAlpha() - b.getAlpha()) <= 1;
}
} // namespace

class CurveViewPictures : public CurveViewTest
{
public:
    // The view over the panel colour behind it, at twice the design size, for looking.
    juce::Image renderOnPanel(float scale = 2.0f)
    {
        const auto view2x = render(scale);
        juce::Image image(juce::Image::ARGB, view2x.getWidth(), view2x.getHeight(), true);
        juce::Graphics g(image);
        g.fillAll(Palette::background);
        g.drawImageAt(view2x, 0, 0);
        return image;
    }

    // Plays a note at the start and then enough samples to bring the curve to a phase.
    void playTo(float phase)
    {
        const int total = juce::jmax(1, juce::roundToInt(phase * (float) cycleSamples));
        play(juce::jmin(total, 256), true);
        if (total > 256)
            play(total - 256, false);
    }

    // The two cached layers alone, composed as paint composes them, at scale 1.
    juce::Image layersOnly()
    {
        juce::Image image(juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g(image);
        g.drawImageAt(view.getGridLayer(), 0, 0);
        g.drawImageAt(view.getOverlayLayer(), 0, 0);
        return image;
    }
};

//==============================================================================
TEST_F(CurveViewPictures, RenderedForLooking)
{
    setRaw("amount", 85.0f);
    setRaw("curve", 2.0f);

    // A factory curve with the playhead in the middle of it.
    playTo(0.45f);
    for (int i = 0; i < 40; ++i)
        view.refreshFromProcessor();
    savePng(renderOnPanel(), "curve_view_factory.png");

    // Three ticks after a trigger: the ring is still large and bright.
    play(256, true);
    for (int i = 0; i < 3; ++i)
        view.refreshFromProcessor();
    ASSERT_GT(view.getPulse(), 0.5f);
    savePng(renderOnPanel(), "curve_view_pulse.png");

    // The custom curve in edit mode on a grid of 8, a handle under the mouse.
    const auto shape = makeShape({ { 0.0f, 0.05f, 0.6f },
                                   { 0.125f, 0.55f, -0.4f },
                                   { 0.375f, 0.85f, 0.0f },
                                   { 0.5f, 0.3f, 0.5f },
                                   { 0.53f, 0.9f, 0.0f },
                                   { 0.75f, 1.0f, 0.0f },
                                   { 1.0f, 1.0f, 0.0f } });
    processor.setCustomShape(shape);
    processor.gridDivisions.store(8);
    view.setEditMode(true);
    view.setOverlayText(juce::String::fromUTF8("\xc3\x89"
                                               "DITION DE MA COURBE"));
    juce::Point<float> handle;
    ASSERT_TRUE(view.handlePosition(shape, 1, handle));
    view.mouseMove(mouseAt(handle, {}));
    ASSERT_EQ(view.getHover(), (CurveView::Hit { 2, 1 }));
    view.refreshFromProcessor();
    savePng(renderOnPanel(), "curve_view_edit.png");
    savePng(renderOnPanel(4.0f).getClippedImage({ 0, 0, 1240, 444 }), "curve_view_edit_corner.png");

    // Back in view mode with a band hint.
    view.setEditMode(false);
    setRaw("custom", 0.0f);
    setRaw("curve", 7.0f);
    view.setOverlayText(juce::String::fromUTF8("SEULS LES GRAVES POMPENT  \xc2\xb7  < 150 Hz"));
    playTo(0.7f);
    for (int i = 0; i < 40; ++i)
        view.refreshFromProcessor();
    savePng(renderOnPanel(), "curve_view_band.png");
    savePng(renderOnPanel(4.0f).getClippedImage({ 1400, 0, 1080, 240 }), "curve_view_band_text.png");
}

//==============================================================================
TEST_F(CurveViewPictures, PlayheadLiesOnTheDrawnCurve)
{
    const struct
    {
        const char* name;
        float curve, tension, smooth;
        float phase; // negative: the curve has run out
        bool edit;
    } cases[] = {
        { "steep start", 0.0f, 0.0f, 0.0f, 0.004f, false },
        { "mid curve", 2.0f, 0.0f, 0.0f, 0.3f, false },
        { "bent and smoothed", 5.0f, 60.0f, 25.0f, 0.62f, false },
        { "edit mode", 9.0f, -40.0f, 0.0f, 0.5f, true },
        { "at rest", 2.0f, 0.0f, 0.0f, -1.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        setRaw("amount", 100.0f);
        setRaw("curve", c.curve);
        setRaw("tension", c.tension);
        setRaw("smooth", c.smooth);
        view.setEditMode(c.edit);
        if (c.phase >= 0.0f)
            playTo(c.phase);
        else
            play(cycleSamples + 512, false);
        view.refreshFromProcessor();
        const auto image = render();

        const auto head = view.playheadPoint(CurveView::playheadPhase(view.getLastPhase()));
        if (c.phase < 0.0f)
            EXPECT_FLOAT_EQ(head.x, 14.0f + view.plotArea().getWidth());
        const int px = juce::jmin((int) head.x, view.getWidth() - 1), py = (int) head.y;

        // The played curve's line passes through the playhead: of the two pixels straddling it
        // in its column, one is well covered by the accent line (view mode) or by the thin white
        // line (edit mode)...
        const int upper = (int) std::floor(head.y - 0.5f);
        bool onLine = false;
        for (const int y : { upper, upper + 1 })
        {
            const auto line = view.getOverlayLayer().getPixelAt(px, y);
            onLine = onLine
                     || (c.edit ? (line.getAlpha() >= 60 && line.getRed() >= 160)
                                : (line.getAlpha() >= 200 && line.getGreen() >= 200));
        }
        EXPECT_TRUE(onLine) << px << ", " << head.y;

        // ...and the droplet sits on it: its body there is lighter than the accent line.
        const auto drop = image.getPixelAt(px, py);
        EXPECT_GT(drop.getRed(), 110) << drop.toDisplayString(true);
        EXPECT_GT(drop.getGreen(), 200);
    }
}

TEST_F(CurveViewPictures, LiquidNeverRisesAboveTheSmoothedLevel)
{
    for (const bool edit : { false, true })
        for (const int height : { 222, 120, 40, 23, 22, 12 })
        {
            SCOPED_TRACE(juce::String(edit ? "edit, " : "view, ") + "height " + juce::String(height));
            view.setSize(designWidth, height);
            view.setEditMode(edit);
            setRaw("amount", 90.0f);
            setRaw("curve", 2.0f);
            playTo(0.15f);
            for (int i = 0; i < 30; ++i) // pulse gone, level on its way to the gain
                view.refreshFromProcessor();
            play(64, false);
            view.refreshFromProcessor();

            const auto image = render();
            const auto layers = layersOnly();
            const auto h = view.plotArea().getHeight();
            const float surface = 22.0f + h - h * view.getSmoothedLevel();
            const float waveHeight = 2.0f;
            const auto head = view.playheadPoint(CurveView::playheadPhase(view.getLastPhase()));
            const auto playheadBox = juce::Rectangle<float>(head.x - 14.0f, head.y - 16.0f, 28.0f, 30.0f);

            int liquidPixels = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    if (playheadBox.contains((float) x + 0.5f, (float) y + 0.5f))
                        continue;
                    const bool differs = !samePixel(image.getPixelAt(x, y), layers.getPixelAt(x, y));
                    const bool allowed = height > 22 && (float) y + 1.0f > surface - waveHeight - 0.01f && x >= 4
                                         && x < image.getWidth() - 4 && y >= 4 && y < height - 4;
                    if (differs)
                    {
                        ASSERT_TRUE(allowed) << "liquid at " << x << ", " << y << " above " << surface;
                        ++liquidPixels;
                    }
                }

            if (height > 30)
                EXPECT_GT(liquidPixels, 1000);
            if (height <= 22)
                EXPECT_EQ(liquidPixels, 0);
        }
}

TEST_F(CurveViewPictures, NoHandleIsDrawnWhereNoneCanBeGrabbed)
{
    const struct
    {
        const char* name;
        float widthPx;
        float levelChange;
        bool drawn;
    } cases[] = {
        { "13 px wide", 13.0f, 0.8f, false },
        { "13.9 px wide", 13.9f, 0.8f, false },
        { "15 px wide", 15.0f, 0.8f, true },
        { "level change 0.003", 200.0f, 0.003f, false },
        { "level change 0.005", 200.0f, 0.005f, true },
    };

    processor.gridDivisions.store(8);
    view.setEditMode(true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const float x0 = 0.4f, x1 = 0.4f + c.widthPx / 592.0f, y0 = 0.1f, y1 = 0.1f + c.levelChange;
        const auto shape = makeShape({ { 0.0f, y0, 0.0f }, { x0, y0, 0.0f }, { x1, y1, 0.0f }, { 1.0f, y1, 0.0f } });
        processor.setCustomShape(shape);
        view.refreshFromProcessor();
        render();

        // Where the handle would sit: the middle of the segment in time, at its middle level.
        const float cx = 14.0f + (x0 + x1) * 0.5f * 592.0f, cy = 206.0f - (y0 + (y1 - y0) * 0.5f) * 184.0f;
        const auto centre = view.getOverlayLayer().getPixelAt((int) cx, (int) cy);
        juce::Point<float> unused;
        EXPECT_EQ(view.handlePosition(shape, 1, unused), c.drawn);
        EXPECT_EQ(view.hitTestCurve({ cx, cy }).kind == 2, c.drawn);

        // A handle's dark body covers the bright curve line that otherwise runs through there.
        if (c.drawn)
            EXPECT_LT(centre.getGreen(), 110) << centre.toDisplayString(true);
        else
            EXPECT_GT(centre.getGreen(), 150) << centre.toDisplayString(true);
    }
}

TEST_F(CurveViewPictures, GridLinesFollowTheModeAndTheGridSetting)
{
    const struct
    {
        bool edit;
        int grid;
        int verticalLines;
        int horizontalLines;
    } cases[] = {
        { false, 16, 3, 3 }, { true, 0, 3, 3 }, { true, 1, 0, 9 },   { true, 4, 3, 9 },
        { true, 5, 4, 9 },   { true, 8, 7, 9 }, { true, 32, 31, 9 },
    };

    // Lines brighten single columns (rows) of the grid layer's otherwise even background.
    const auto countLines = [](const juce::Image& layer, bool vertical, int from, int to, int across)
    {
        int lines = 0;
        for (int i = from; i < to; ++i)
        {
            const auto at = [&](int k) {
                return vertical ? layer.getPixelAt(k, across).getBrightness()
                                : layer.getPixelAt(across, k).getBrightness();
            };
            if (at(i) > at(i - 1) + 0.004f && at(i) > at(i + 1) + 0.004f)
                ++lines;
        }
        return lines;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.edit ? "edit" : "view") + ", grid " + juce::String(c.grid));
        processor.gridDivisions.store(c.grid);
        view.setEditMode(c.edit);
        view.refreshFromProcessor();
        render();
        const auto& layer = view.getGridLayer();
        // A row between the top two horizontal lines, a column between the first two vertical ones.
        EXPECT_EQ(countLines(layer, true, 12, 608, 32), c.verticalLines);
        EXPECT_EQ(countLines(layer, false, 20, 208, 16), c.horizontalLines);
    }
}

namespace
{
// Stands in for the view's cached image: collects the areas the view asks to repaint.
struct DirtyAreas : juce::CachedComponentImage
{
    juce::Component& owner;
    juce::RectangleList<int>& areas;
    DirtyAreas(juce::Component& c, juce::RectangleList<int>& a) : owner(c), areas(a) {}
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add(owner.getLocalBounds());
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.add(area);
        return true;
    }
    void releaseResources() override {}
};

int largestDifference(const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            largest = juce::jmax(largest, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                                 std::abs(p.getBlue() - q.getBlue()));
        }
    return largest;
}
} // namespace

// While the curve plays the view repaints only the parts that move (playhead, ring, liquid);
// a window that paints just those parts must show what a full paint shows, tick after tick.
// Over a plain colour, and over an opaque image handed to the view as its backdrop (as the
// main panel does), which changes now and then as the panel's animated layer does.
TEST_F(CurveViewPictures, RepaintingOnlyTheMovedPartsShowsWhatAFullPaintShows)
{
    struct Case
    {
        float scale;
        bool backdropImage;
    };
    for (const auto c : { Case { 1.0f, false }, Case { 1.5f, false }, Case { 1.0f, true }, Case { 2.0f, true } })
    {
        const float scale = c.scale;
        SCOPED_TRACE(juce::String("scale ") + juce::String(scale) + (c.backdropImage ? ", backdrop image" : ""));
        juce::RectangleList<int> dirty;
        view.setVisible(true);
        view.setCachedComponentImage(new DirtyAreas(view, dirty));
        const auto backdrop = juce::Colour(0xff0b2a36u);
        const int width = juce::roundToInt(designWidth * scale), height = juce::roundToInt(designHeight * scale);

        // A backdrop whose every pixel differs from its neighbours' a little, so that a
        // misplaced one shows.
        juce::Image under(juce::Image::RGB, width, height, true);
        juce::uint32 underVersion = 1;
        const auto paintUnder = [&](int variant)
        {
            juce::Graphics g(under);
            g.setGradientFill(juce::ColourGradient(juce::Colour(0xff08202bu).withRotatedHue(0.1f * (float) variant),
                                                   0.0f, 0.0f, juce::Colour(0xff4be3d6u), (float) width, (float) height,
                                                   false));
            g.fillAll();
            ++underVersion;
        };
        paintUnder(0);
        if (c.backdropImage)
            view.backdropProvider = [&] { return CurveView::Backdrop { &under, scale, {}, underVersion }; };

        juce::Image shown(juce::Image::RGB, width, height, true);
        // As a window does: the areas grown to whole device pixels.
        const auto paintInto = [&](juce::Image& image, const juce::RectangleList<int>& areas)
        {
            juce::RectangleList<int> pixels;
            for (const auto& area : areas)
                pixels.add((area.toFloat() * scale).getSmallestIntegerContainer());
            juce::Graphics g(image);
            g.reduceClipRegion(pixels);
            g.addTransform(juce::AffineTransform::scale(scale));
            if (c.backdropImage)
                g.drawImageTransformed(under, juce::AffineTransform::scale(1.0f / scale));
            else
                g.fillAll(backdrop);
            view.paint(g);
        };

        paintInto(shown, juce::RectangleList<int>(view.getLocalBounds()));
        double clock = 40.0;
        int worst = 0, worstAgainstRenderer = 0, partialTicks = 0;
        for (int tick = 0; tick < 150; ++tick)
        {
            play(800, tick % 40 == 3);
            clock += 1.0 / 60.0;
            setAnimationClockOverride(clock);
            dirty.clear();
            // A view that reports nothing moved keeps its picture (its waves stand still).
            const bool moved = view.refreshFromProcessor();
            // The panel's layer changes on its full repaints, which repaint the view too.
            if (c.backdropImage && tick % 30 == 17)
            {
                paintUnder(tick);
                dirty.add(view.getLocalBounds());
            }
            else if (!moved)
            {
                continue;
            }
            if (!dirty.containsRectangle(view.getLocalBounds()))
                ++partialTicks;
            paintInto(shown, dirty);

            juce::Image full(juce::Image::RGB, width, height, true);
            paintInto(full, juce::RectangleList<int>(view.getLocalBounds()));
            const int difference = largestDifference(shown, full);
            worst = juce::jmax(worst, difference);

            // Blended onto its backdrop by the view itself or by the renderer: the same picture.
            if (c.backdropImage && tick % 10 == 0)
            {
                const auto provider = std::exchange(view.backdropProvider, nullptr);
                juce::Image blendedByRenderer(juce::Image::RGB, width, height, true);
                paintInto(blendedByRenderer, juce::RectangleList<int>(view.getLocalBounds()));
                view.backdropProvider = provider;
                worstAgainstRenderer = juce::jmax(worstAgainstRenderer, largestDifference(full, blendedByRenderer));
            }
        }
        EXPECT_LE(worst, 2);
        EXPECT_LE(worstAgainstRenderer, 2);
        EXPECT_GT(partialTicks, 100);
        view.backdropProvider = nullptr;
        view.setCachedComponentImage(nullptr);
    }
}

// Opaque, the view spares the window painting the panel under it; it may be only while it
// covers every one of its pixels itself.
TEST_F(CurveViewPictures, OpaqueOnlyWhileItCoversEveryPixelOverItsBackdrop)
{
    struct Case
    {
        const char* name;
        bool backdrop;
        float scale;
        bool opaque;
    };
    const Case cases[] = {
        { "no backdrop", false, 1.0f, false },
        { "backdrop, one for one", true, 1.0f, true },
        { "backdrop, twice the pixels", true, 2.0f, true },
        { "backdrop, an edge between pixels", true, 1.25f, false }, // 222 x 1.25 = 277.5
        { "backdrop, fewer pixels than units", true, 0.7f, false },
    };
    for (const auto& c : cases)
    {
        view.setSize(designWidth, designHeight);
        const float layerScale = juce::jmax(1.0f, c.scale);
        juce::Image under(juce::Image::RGB, juce::roundToInt(700.0f * layerScale),
                          juce::roundToInt(300.0f * layerScale), false);
        under.clear(under.getBounds(), juce::Colour(0xff08202bu));
        view.backdropProvider = nullptr;
        if (c.backdrop)
            view.backdropProvider = [&] { return CurveView::Backdrop { &under, layerScale, { 10.0f, 40.0f }, 1 }; };

        view.refreshFromProcessor();
        const auto picture = render(c.scale);
        EXPECT_EQ(view.isOpaque(), c.opaque) << c.name;
        if (c.opaque)
        {
            const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::readOnly);
            int seeThrough = 0;
            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = 0; x < picture.getWidth(); ++x)
                    seeThrough += pixels.getPixelColour(x, y).getAlpha() < 255 ? 1 : 0;
            EXPECT_EQ(seeThrough, 0) << c.name;
        }

        // A new size is see-through until a paint at that size covers it again.
        view.setSize(designWidth, designHeight + 1);
        EXPECT_FALSE(view.isOpaque()) << c.name;
        view.backdropProvider = nullptr;
    }
}
