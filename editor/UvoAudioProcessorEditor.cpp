#include "UvoAudioProcessorEditor.h"

#include "editor/look/Palette.h"

#include <cmath>

UvoAudioProcessorEditor::UvoAudioProcessorEditor(juce::AudioProcessor& p, EditorModel& model,
                                                 UvoContent::Environment environment)
    : juce::AudioProcessorEditor(p), content(model, std::move(environment)), tooltipWindow(this, 700)
{
    // The tooltip window is our child, not the panel's: it needs the panel's look for its colours.
    tooltipWindow.setLookAndFeel(&content.getLook());

    addAndMakeVisible(content);
    // Every pixel of the window is painted here or by the panel: JUCE then skips painting what
    // lies beneath (a plug-in wrapper's own background fill) wherever the window is repainted.
    setOpaque(true);

    setResizable(true, true);
    setResizeLimits(minWidth, minHeight, maxWidth, maxHeight);
    if (auto* bounds = getConstrainer())
        bounds->setFixedAspectRatio((double) UvoContent::designWidth / (double) UvoContent::designHeight);
    setSize(UvoContent::designWidth, UvoContent::designHeight);

    startTimer(16);
}

UvoAudioProcessorEditor::~UvoAudioProcessorEditor()
{
    stopTimer();
    releaseHeldMouseButtons();
    tooltipWindow.setLookAndFeel(nullptr);
}

// A host may close the window while a button is held on one of its controls (a knob being
// turned, a curve point being dragged). The release then never reaches this window: the control
// would keep its drag open (the host's automation gesture, the curve's undo gesture), and JUCE's
// mouse source, shared by every window of this module, would still believe the button down, so
// that it took the next press in the next window for a drag and lost that first click. The
// release is delivered here instead, through the window's own peer, while everything still
// stands.
void UvoAudioProcessorEditor::releaseHeldMouseButtons()
{
    bool released = false;
    for (auto source : juce::Desktop::getInstance().getMouseSources())
    {
        auto* under = source.getComponentUnderMouse();
        if (!source.isDragging() || under == nullptr || !(under == this || isParentOf(under)))
            continue;

        if (auto* peer = getPeer())
        {
            peer->handleMouseEvent(source.getType(), peer->globalToLocal(source.getScreenPosition()),
                                   juce::ModifierKeys::currentModifiers.withoutMouseButtons(),
                                   source.getCurrentPressure(), source.getCurrentOrientation(),
                                   juce::Time::currentTimeMillis(), {}, source.getIndex());
            released = true;
        }
    }

    // The platform's record of the buttons is what the next press is added to.
    if (released)
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
}

void UvoAudioProcessorEditor::paint(juce::Graphics& g)
{
    // Only visible where a host gives the window another shape than the panel's, and under
    // the panel's last partly covered row or column at scales that do not land on a pixel.
    const auto panel = content.getBounds().toFloat().transformedBy(content.getTransform());
    // The edge pixel is left in the fill whatever the rounding of the panel's own drawing.
    const auto covered = juce::Rectangle<int>::leftTopRightBottom(
        (int) std::ceil(panel.getX()), (int) std::ceil(panel.getY()), (int) std::floor(panel.getRight()) - 1,
        (int) std::floor(panel.getBottom()) - 1);
    g.excludeClipRegion(covered);
    if (!g.isClipEmpty())
        g.fillAll(Palette::background);
}

void UvoAudioProcessorEditor::resized()
{
    // The width sets the scale. A host that ignores the aspect ratio and gives a window too
    // short for that gets the panel fitted to the height instead, centred, so that nothing is
    // cut off; the strips beside it show the background. The centring offset is rounded to a
    // whole pixel: a fractional one would resample the whole panel and blur it.
    const float widthScale = (float) getWidth() / (float) UvoContent::designWidth;
    const float heightScale = (float) getHeight() / (float) UvoContent::designHeight;
    const bool tooShort = (float) UvoContent::designHeight * widthScale > (float) getHeight() + 1.0f;
    const float scale = tooShort ? heightScale : widthScale;
    const float left =
        tooShort ? std::round(0.5f * ((float) getWidth() - (float) UvoContent::designWidth * scale)) : 0.0f;

    content.setBounds(0, 0, UvoContent::designWidth, UvoContent::designHeight);
    content.setTransform(juce::AffineTransform::scale(scale).translated(left, 0.0f));
}

void UvoAudioProcessorEditor::timerCallback() { content.tick(); }
