/*
 * Supplies the plug-in's colours, picks label fonts and draws the rotary knob. The knob is drawn
 * as a track arc, a value arc from the start angle to the current position, a shaded disc with an
 * outline and a pointer line. The label font rule depends on the exact fonts the editor gives its
 * header labels.
 */
#include "KestrowinLookAndFeel.h"

#include <cmath>

namespace
{
// Shared by the font test and the fallback, so both build the same Font value.
juce::Font monospacedFont (float height, int styleFlags)
{
    return juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), height, styleFlags));
}
} // namespace

KestrowinLookAndFeel::KestrowinLookAndFeel()
{
    // The same colours the editor also sets on its children directly.
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff1a222e));
    setColour (juce::Label::textColourId, juce::Colour (0xffd8dde2));
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffccd4db));
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff2b3643));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}

juce::Font KestrowinLookAndFeel::getLabelFont (juce::Label& label)
{
    // The title and the maker's name are the only labels with a font of their
    // own; they are recognised by it, and every other label gets the text font
    // whatever it was given.
    const auto ownFont = label.getFont();

    // Equality on the whole Font, so the heights 22 and 13 and the bold style must match the
    // editor's header labels exactly.
    if (ownFont == monospacedFont (22.0f, juce::Font::bold) || ownFont == monospacedFont (13.0f, juce::Font::bold))
        return ownFont;

    return monospacedFont (13.0f, juce::Font::plain);
}

void KestrowinLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                             float sliderPosProportional, float rotaryStartAngle,
                                             float rotaryEndAngle, juce::Slider&)
{
    // A 6 px margin on each side, floored at zero. For a 136 × 176 area: inset 124 × 164, radius
    // 124 / 2 − 4 = 58, arc radius 64 about a centre 68 px from the left; with its 3 px stroke the
    // arc spans x + 2.5 to x + 133.5, inside the width.
    const auto insetWidth = juce::jmax (0.0f, static_cast<float> (width) - 12.0f);
    const auto insetHeight = juce::jmax (0.0f, static_cast<float> (height) - 12.0f);
    // Deliberately unclamped: the knob area is never this small in the editor.
    const auto radius = juce::jmin (insetWidth, insetHeight) * 0.5f - 4.0f;
    const auto centreX = (static_cast<float> (x) + 6.0f) + insetWidth * 0.5f;
    const auto centreY = (static_cast<float> (y) + 6.0f) + insetHeight * 0.5f;
    // Linear between the two angles: half travel gives the middle angle.
    const auto valueAngle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const auto arcRadius = radius + 6.0f;
    const juce::PathStrokeType arcStroke (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (centreX, centreY, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (juce::Colour (0xff38424f));
    g.strokePath (track, arcStroke, juce::AffineTransform());

    // At or very near the minimum only the grey track is drawn.
    if (sliderPosProportional > 0.001f)
    {
        juce::Path valueArc;
        valueArc.addCentredArc (centreX, centreY, arcRadius, arcRadius, 0.0f, rotaryStartAngle, valueAngle, true);
        g.setColour (juce::Colour (0xffe9e5d9));
        g.strokePath (valueArc, arcStroke, juce::AffineTransform());
    }

    const juce::Rectangle<float> body (centreX - radius, centreY - radius, radius + radius, radius + radius);
    // Vertical gradient from the disc's top edge to its bottom edge.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a4655), centreX, centreY - radius,
                                             juce::Colour (0xff29323f), centreX, (centreY - radius) + (radius + radius),
                                             false));
    g.fillEllipse (body);

    g.setColour (juce::Colour (0xff141b24));
    g.drawEllipse (body, 1.5f);

    // Angles run clockwise from twelve o'clock on a screen whose y grows downward, hence x from
    // the sine and y from minus the cosine; the pointer spans 30 % to 86 % of the radius.
    const auto sine = std::sin (valueAngle);
    const auto cosine = std::cos (valueAngle);
    const auto inner = 0.3f * radius;
    const auto outer = 0.86f * radius;
    g.setColour (juce::Colour (0xffe9e5d9));
    g.drawLine (juce::Line<float> (centreX + sine * inner, centreY - cosine * inner,
                                   centreX + sine * outer, centreY - cosine * outer),
                2.4f);
}
