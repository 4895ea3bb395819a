/*
 * Checks the plugin's look-and-feel in three groups: its colour table, the font it gives labels,
 * and the rotary knob it draws. The colour tests compare five replaced identifiers with fixed ARGB
 * values, then scan the framework's identifier range against a stock dark-scheme LookAndFeel_V4.
 * The font tests check that the fonts they expect are returned for ordinary labels, header labels
 * and a slider's text box. The knob tests draw into software images through the KnobDrawing
 * fixture and measure pixels: they trace geometry with editorKnobPoint, measure stroke widths and
 * centres with profileAlong, and allow small colour differences through coloursNear.
 */
#include "editor/KestrowinLookAndFeel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <vector>

namespace
{
// Colours the knob tests expect to find in drawn pixels; the tests never read them from the
// look-and-feel, so a change to the drawing must be mirrored here.
const juce::Colour windowBackground { 0xff1a222e };
const juce::Colour trackColour { 0xff38424f };
const juce::Colour valueColour { 0xffe9e5d9 };
const juce::Colour bodyTopColour { 0xff3a4655 };
const juce::Colour bodyBottomColour { 0xff29323f };
const juce::Colour outlineColour { 0xff141b24 };

// The cast and paddedLeft keep all eight digits, so a fully transparent black prints as 0x00000000
// rather than 0x0.
juce::String hex (juce::Colour colour)
{
    return "0x" + juce::String::toHexString (static_cast<int> (colour.getARGB())).paddedLeft ('0', 8);
}

::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // Channels are widened to int before subtracting, so the difference cannot wrap; with
    // tolerance 2, 100 against 102 passes and 100 against 103 fails.
    const auto differs = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs (int (a) - int (b)) > tolerance; };

    // Alpha counts like any colour channel, and a single channel beyond the tolerance fails the
    // comparison.
    if (differs (actual.getAlpha(), expected.getAlpha()) || differs (actual.getRed(), expected.getRed())
        || differs (actual.getGreen(), expected.getGreen()) || differs (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionFailure() << hex (actual) << " is not within " << tolerance << " of " << hex (expected);

    return ::testing::AssertionSuccess();
}

// Reference font for the checks below: the default monospaced name at 13 px, plain.
juce::Font plainMonospaced13()
{
    return juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
}

::testing::AssertionResult isPlainMonospaced13 (const juce::Font& font)
{
    // Each attribute is tested on its own, together with equality with the reference, so a font
    // that compares equal yet reports another style or metrics kind still fails.
    if (font.getTypefaceName() != juce::Font::getDefaultMonospacedFontName() || font.getHeight() != 13.0f
        || font.getStyleFlags() != juce::Font::plain || font.getTypefaceStyle() != "Regular"
        || font.getMetricsKind() != juce::TypefaceMetricsKind::portable || font != plainMonospaced13())
        return ::testing::AssertionFailure() << "got " << font.toString() << ", style " << font.getTypefaceStyle();

    return ::testing::AssertionSuccess();
}

//==============================================================================
// Colours

TEST (KestrowinColours, FiveIdentifiersCarryThePluginsColours)
{
    const KestrowinLookAndFeel lookAndFeel;
    // The outline entry is fully transparent, so the text box is drawn with no visible border.
    const struct { int id; juce::uint32 argb; } cases[] = {
        { juce::ResizableWindow::backgroundColourId, 0xff1a222e },
        { juce::Label::textColourId, 0xffd8dde2 },
        { juce::Slider::textBoxTextColourId, 0xffccd4db },
        { juce::Slider::textBoxBackgroundColourId, 0xff2b3643 },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
    };

    for (const auto& c : cases)
    {
        // Traces the identifier in hex so that a failure names the colour.
        SCOPED_TRACE (juce::String::toHexString (c.id).toStdString());
        EXPECT_EQ (lookAndFeel.findColour (c.id).getARGB(), c.argb);
    }

    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::textBoxOutlineColourId).getAlpha(), 0);
}

TEST (KestrowinColours, EveryOtherIdentifierKeepsTheDarkScheme)
{
    KestrowinLookAndFeel lookAndFeel;
    const juce::LookAndFeel_V4 darkScheme;
    const int replaced[] = { juce::ResizableWindow::backgroundColourId, juce::Label::textColourId,
                             juce::Slider::textBoxTextColourId, juce::Slider::textBoxBackgroundColourId,
                             juce::Slider::textBoxOutlineColourId };

    // The base scheme must be the framework's dark one, so that only the five replaced entries
    // differ from it.
    EXPECT_TRUE (lookAndFeel.getCurrentColourScheme() == juce::LookAndFeel_V4::getDarkColourScheme());

    // The colour table cannot be listed, but every identifier the framework
    // defines lies in 0x1000000-0x100ffff: ask both tables about each of them.
    int compared = 0;

    // ASSERT stops at the first identifier that one table specifies and the other does not, so the
    // look-and-feel must add and remove no entries, only change values.
    for (int id = 0x1000000; id < 0x1010000; ++id)
    {
        ASSERT_EQ (lookAndFeel.isColourSpecified (id), darkScheme.isColourSpecified (id))
            << juce::String::toHexString (id);

        // Unspecified identifiers and the five replaced ones are not compared by value.
        if (! darkScheme.isColourSpecified (id) || std::find (std::begin (replaced), std::end (replaced), id) != std::end (replaced))
            continue;

        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), darkScheme.findColour (id).getARGB())
            << juce::String::toHexString (id);
        ++compared;
    }

    // Over 100 comparisons shows the scan actually reached the colour table, not just an empty
    // stretch of identifiers.
    EXPECT_GT (compared, 100);
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::textBoxHighlightColourId).getARGB(),
               darkScheme.findColour (juce::Slider::textBoxHighlightColourId).getARGB());
    std::cout << "[ colours  ] " << compared << " identifiers compared with the dark scheme" << std::endl;
}

//==============================================================================
// Label font

TEST (KestrowinLabelFont, OrdinaryLabelsGetPlainMonospaced13WhateverTheirOwnFont)
{
    KestrowinLookAndFeel lookAndFeel;
    const auto mono = juce::Font::getDefaultMonospacedFontName();
    // None of these labels is given text, and even the bold monospaced fonts at 16 px or
    // underlined at 13 px are expected to come back as plain 13 px.
    const struct { const char* what; std::optional<juce::Font> ownFont; } cases[] = {
        { "new label, framework default font", std::nullopt },
        { "sans-serif 20 px", juce::Font (juce::FontOptions (20.0f)) },
        { "sans-serif 22 px bold", juce::Font (juce::FontOptions (juce::Font::getDefaultSansSerifFontName(), 22.0f, juce::Font::bold)) },
        { "monospaced 13 px italic", juce::Font (juce::FontOptions (mono, 13.0f, juce::Font::italic)) },
        { "monospaced 22 px plain", juce::Font (juce::FontOptions (mono, 22.0f, juce::Font::plain)) },
        { "monospaced 16 px bold", juce::Font (juce::FontOptions (mono, 16.0f, juce::Font::bold)) },
        { "monospaced 13 px bold underlined", juce::Font (juce::FontOptions (mono, 13.0f, juce::Font::bold | juce::Font::underlined)) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh label for each case, so no font carries over from the case before.
        juce::Label label;

        if (c.ownFont.has_value())
            label.setFont (*c.ownFont);

        EXPECT_TRUE (isPlainMonospaced13 (lookAndFeel.getLabelFont (label)));
    }
}

TEST (KestrowinLabelFont, HeaderLabelsKeepTheirOwnBoldMonospacedFonts)
{
    KestrowinLookAndFeel lookAndFeel;
    // Text is set before the font, and both heights must come back unchanged.
    const struct { const char* text; float height; } cases[] = { { "FERNOVALE", 22.0f }, { "VEXRO", 13.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::Label label;
        label.setText (c.text, juce::dontSendNotification);
        label.setFont (juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), c.height, juce::Font::bold)));

        const auto font = lookAndFeel.getLabelFont (label);

        // The returned font must equal the label's own font, and its name, height and bold flag
        // are also checked one by one.
        EXPECT_EQ (font, label.getFont());
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
        EXPECT_EQ (font.getHeight(), c.height);
        EXPECT_EQ (font.getStyleFlags(), juce::Font::bold);
    }
}

TEST (KestrowinLabelFont, AskingLeavesLabelAndLookAndFeelUnchanged)
{
    KestrowinLookAndFeel lookAndFeel;
    juce::Label label;
    label.setText ("STRETCH", juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, juce::Colour (0xff123456));
    const juce::Font ownFont (juce::FontOptions (18.0f).withStyle ("Italic"));
    label.setFont (ownFont);

    // Asking twice must give the same font and must change neither the label's font, text and
    // colour nor the look-and-feel's own label colour.
    const auto first = lookAndFeel.getLabelFont (label);
    const auto second = lookAndFeel.getLabelFont (label);

    EXPECT_EQ (first, second);
    EXPECT_EQ (label.getFont(), ownFont);
    EXPECT_EQ (label.getText(), "STRETCH");
    EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), 0xff123456u);
    EXPECT_EQ (lookAndFeel.findColour (juce::Label::textColourId).getARGB(), 0xffd8dde2u);
}

TEST (KestrowinLabelFont, TypingIntoASlidersTextBoxShowsPlainMonospaced13)
{
    KestrowinLookAndFeel lookAndFeel;
    // The slider creates its text box as a child Label; the last Label found among its children is
    // taken as that box.
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setBounds (0, 0, 136, 194);

    juce::Label* textBox = nullptr;

    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            textBox = label;

    // Without a text box the later dereference would crash, so the test stops here.
    ASSERT_NE (textBox, nullptr);
    EXPECT_TRUE (isPlainMonospaced13 (lookAndFeel.getLabelFont (*textBox)));

    // showTextBox opens a TextEditor in the label, and the editor must show the same plain
    // monospaced font while typing.
    slider.showTextBox();
    const auto* editor = textBox->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (isPlainMonospaced13 (editor->getFont()));

    // Closes the editor, discarding its contents, and detaches the look-and-feel before the test
    // ends.
    slider.hideTextBox (true);
    slider.setLookAndFeel (nullptr);
}

TEST (KestrowinLabelFont, MonospacedResolvesToARealMonospacedFace)
{
    KestrowinLookAndFeel lookAndFeel;
    juce::Label label;
    const auto font = lookAndFeel.getLabelFont (label);
    // The font must resolve to an actual typeface before its name and glyph widths can be checked.
    const auto typeface = font.getTypefacePtr();
    ASSERT_NE (typeface, nullptr);

    const auto name = typeface->getName();
    const auto sansFont = juce::Font (juce::FontOptions (juce::Font::getDefaultSansSerifFontName(), 13.0f, juce::Font::plain));
    std::cout << "[ typeface ] \"<Monospaced>\" resolves to \"" << name << "\" (" << typeface->getStyle()
              << "); \"<Sans-Serif>\" to \"" << sansFont.getTypefacePtr()->getName() << "\"" << std::endl;

    // The resolved name must be an installed face and must differ from the face behind the default
    // sans-serif name.
    EXPECT_TRUE (juce::Font::findAllTypefaceNames().contains (name)) << name;
    EXPECT_NE (name, sansFont.getTypefacePtr()->getName());

    // A proportional fallback shows itself in the advances: 'i' and 'W' differ.
    const auto advance = [] (const juce::Font& f, const char* text) { return juce::GlyphArrangement::getStringWidth (f, text); };
    EXPECT_GT (advance (font, "i"), 0.0f);

    // In a monospaced face every glyph advances as far as 'i'.
    for (const auto* glyph : { "W", "m", ".", "0", "%" })
        EXPECT_EQ (advance (font, glyph), advance (font, "i")) << glyph;

    // Shows the width measure can tell the fonts apart: in the sans-serif face 'W' and 'i' differ.
    EXPECT_NE (advance (sansFont, "W"), advance (sansFont, "i"));
}

//==============================================================================
// Knob drawing

// The editor's knob area, 136 x 176 at (0, 0): W 124, H 164, r 58, centre (68, 88).
// Angles run clockwise from twelve o'clock.
juce::Point<float> editorKnobPoint (double distance, double angle)
{
    // y grows downward, hence the minus; distance 64 at angle 0 gives (68, 24), and at pi / 2
    // gives (132, 88).
    return { static_cast<float> (68.0 + distance * std::sin (angle)), static_cast<float> (88.0 - distance * std::cos (angle)) };
}

// The arcs' centre line lies 6 beyond the body radius of 58.
constexpr double arcRadius = 64.0;

juce::Colour pixelAt (const juce::Image& image, juce::Point<float> point)
{
    // Flooring picks the pixel that contains the point.
    return image.getPixelAt (static_cast<int> (std::floor (point.x)), static_cast<int> (std::floor (point.y)));
}

// Weighted sum and weighted centre (pixel centres) of a run of pixels.
struct Profile
{
    float total = 0.0f;
    juce::Point<float> centre;
};

// Walks count pixels from first in steps of step, adding up their weights and the weighted pixel
// centres; weights 0.5, 1, 0.5 at rows 22, 23, 24 give total 2 and centre y 23.5.
template <typename Weight>
Profile profileAlong (juce::Point<int> first, juce::Point<int> step, int count, Weight&& weightOf)
{
    Profile profile;
    juce::Point<float> moment;

    for (int i = 0; i < count; ++i)
    {
        const auto pixel = first + step * i;
        const auto weight = weightOf (pixel);
        profile.total += weight;
        moment += (pixel.toFloat() + juce::Point<float> (0.5f, 0.5f)) * weight;
    }

    profile.centre = moment / profile.total;
    return profile;
}

// The body's vertical gradient from its top (y 30) to its bottom (y 146).
juce::Colour expectedBodyColour (int row)
{
    // The body spans 88 - 58 to 88 + 58, so row 88 sits at (88.5 - 30) / 116, about 0.504 of the
    // way down.
    return bodyTopColour.interpolatedWith (bodyBottomColour, (static_cast<float> (row) + 0.5f - 30.0f) / 116.0f);
}

// Each test gets a new look-and-feel and slider, so colour changes in one test cannot leak into
// another.
class KnobDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests' angle arithmetic relies on the slider's default rotary range, 1.2 pi to 2.8
        // pi clockwise from twelve o'clock, which leaves a gap of 0.4 pi around six o'clock.
        const auto rotary = slider.getRotaryParameters();
        startAngle = rotary.startAngleRadians;
        endAngle = rotary.endAngleRadians;
        ASSERT_FLOAT_EQ (startAngle, 1.2f * juce::MathConstants<float>::pi);
        ASSERT_FLOAT_EQ (endAngle, 2.8f * juce::MathConstants<float>::pi);
    }

    // Draws into a cleared ARGB software image; the Graphics is scoped so it is closed before the
    // image is returned.
    juce::Image render (float position, juce::Rectangle<int> knobArea = { 0, 0, 136, 176 },
                        juce::Rectangle<int> imageArea = { 0, 0, 136, 176 },
                        juce::Colour background = juce::Colours::transparentBlack)
    {
        juce::Image image (juce::Image::ARGB, imageArea.getWidth(), imageArea.getHeight(), true, juce::SoftwareImageType());

        {
            juce::Graphics g (image);
            g.fillAll (background);
            lookAndFeel.drawRotarySlider (g, knobArea.getX(), knobArea.getY(), knobArea.getWidth(), knobArea.getHeight(),
                                          position, startAngle, endAngle, slider);
        }

        return image;
    }

    double valueAngle (float position) const
    {
        // Position 0.5 gives 1.2 pi + 0.8 pi = 2 pi, straight up.
        return startAngle + static_cast<double> (position) * (endAngle - startAngle);
    }

    // Share of the pointer's colour in a pixel over the body, from the red channel.
    static float pointerShare (juce::Colour pixel, juce::Colour body)
    {
        // Unmixes on the red channel: 0 for the bare body, 1 for the pure value colour; red
        // halfway between the body's red and 0xe9 gives 0.5.
        return (static_cast<float> (pixel.getRed()) - body.getRed()) / (static_cast<float> (valueColour.getRed()) - body.getRed());
    }

    KestrowinLookAndFeel lookAndFeel;
    juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow };
    float startAngle = 0.0f, endAngle = 0.0f;
};

TEST_F (KnobDrawing, BodyIsALinearVerticalGradientLighterAtTheTop)
{
    const auto image = render (0.5f);

    // Column 55 stays clear of the pointer at every checked row.
    for (const int row : { 34, 50, 88, 120, 142 })
        EXPECT_TRUE (coloursNear (image.getPixelAt (55, row), expectedBodyColour (row), 2)) << row;

    // Linear, not radial: one colour along a row, from the body's left edge
    // to its right (the pointer stands at x 68 above row 71).
    const struct { int row; std::vector<int> columns; } rows[] = {
        { 50, { 30, 50, 100 } }, { 88, { 14, 40, 68, 96, 120 } }, { 120, { 25, 68, 110 } },
    };

    // Within a row every column must match the first exactly, which a radial gradient could not
    // do.
    for (const auto& r : rows)
        for (const auto x : r.columns)
            EXPECT_EQ (image.getPixelAt (x, r.row).getARGB(), image.getPixelAt (r.columns.front(), r.row).getARGB()) << x << ", " << r.row;

    EXPECT_TRUE (coloursNear (image.getPixelAt (68, 88), expectedBodyColour (88), 2));

    // Each channel must be lighter at the top than at the bottom.
    const auto top = image.getPixelAt (55, 34), bottom = image.getPixelAt (55, 142);
    EXPECT_GT (top.getRed(), bottom.getRed());
    EXPECT_GT (top.getGreen(), bottom.getGreen());
    EXPECT_GT (top.getBlue(), bottom.getBlue());
}

TEST_F (KnobDrawing, OutlineThenBackgroundRingBetweenBodyAndArcs)
{
    const auto image = render (0.5f);

    // The outline reaches 58.75 from the centre and the arcs start at 62.5:
    // pixels at 60.6 lie wholly in the ring, whatever their direction.
    for (int degrees = 0; degrees < 360; degrees += 15)
    {
        SCOPED_TRACE (degrees);
        // The ring between body and arcs must be fully transparent in every checked direction.
        EXPECT_EQ (pixelAt (image, editorKnobPoint (60.6, juce::degreesToRadians (double (degrees)))).getAlpha(), 0);
    }

    // The pixels 58 to 59 from the centre are three quarters outline, nothing
    // under it; the ones 57 to 58 show the outline's inner half over the body.
    const struct { int outsideX, outsideY, insideX, insideY; } edges[] = {
        { 68, 29, 68, 30 }, { 68, 146, 68, 145 }, { 9, 88, 10, 88 }, { 126, 88, 125, 88 },
    };

    // These are the body's outermost pixels at top, bottom, left and right, with the pixel just
    // inside each.
    for (const auto& e : edges)
    {
        SCOPED_TRACE (juce::String (e.outsideX) + ", " + juce::String (e.outsideY));
        const auto outside = image.getPixelAt (e.outsideX, e.outsideY);
        // The colour is compared at full alpha, and the alpha, about 191, is checked apart.
        EXPECT_TRUE (coloursNear (outside.withAlpha (1.0f), outlineColour, 2));
        EXPECT_NEAR (outside.getAlpha(), 0.75 * 255, 10);

        const auto body = expectedBodyColour (e.insideY);
        EXPECT_TRUE (coloursNear (image.getPixelAt (e.insideX, e.insideY), body.interpolatedWith (outlineColour, 0.75f), 4));
    }
}

TEST_F (KnobDrawing, ArcsAreThreePixelsWideAtRadius64)
{
    const auto track = render (0.0f);
    const auto alpha = [&track] (juce::Point<int> p) { return track.getPixelAt (p.x, p.y).getFloatAlpha(); };

    // Straight above the centre (y 88 - 64 = 24) and to its left (x 68 - 64 = 4).
    const auto top = profileAlong ({ 68, 14 }, { 0, 1 }, 14, alpha);
    // The alphas add up to a 3-pixel stroke centred at y 24 = 88 - 64.
    EXPECT_NEAR (top.total, 3.0f, 0.05f);
    EXPECT_NEAR (top.centre.y, 24.0f, 0.05f);

    // To the left the stroke is centred at x 4 = 68 - 64.
    const auto left = profileAlong ({ 0, 88 }, { 1, 0 }, 9, alpha);
    EXPECT_NEAR (left.total, 3.0f, 0.05f);
    EXPECT_NEAR (left.centre.x, 4.0f, 0.05f);

    // At position 1 the value arc lies exactly over the track: where the
    // track covers a share a of a pixel, the two layers together cover
    // 1 - (1 - a)^2, and the inside of the stroke is the value's colour.
    const auto full = render (1.0f);

    for (int row = 14; row < 28; ++row)
    {
        const auto a = alpha ({ 68, row });
        // Where the track covers a = 0.5 the two layers give 1 - 0.25 = 0.75.
        EXPECT_NEAR (full.getPixelAt (68, row).getFloatAlpha(), 1.0f - (1.0f - a) * (1.0f - a), 0.01f) << row;
    }

    // At (68, 24) the stroke covers the pixel wholly, so the colours must be exact.
    EXPECT_EQ (track.getPixelAt (68, 24).getARGB(), trackColour.getARGB());
    EXPECT_EQ (full.getPixelAt (68, 24).getARGB(), valueColour.getARGB());
}

TEST_F (KnobDrawing, ValueArcRunsFromTheStartToThePosition)
{
    // The value arc is expected only above 0.001; the next float past it already shows one.
    const auto justAbove = std::nextafter (0.001f, 1.0f);
    const struct { float position; bool valueArcShown; } cases[] = {
        { 0.0f, false }, { 0.0005f, false }, { 0.001f, false }, { justAbove, true },
        { 0.25f, true }, { 0.5f, true }, { 0.75f, true }, { 1.0f, true },
    };

    // Every checked pixel lies within 1.42 of the arc's centre line, so the
    // 3-pixel stroke covers it wholly; near either end of an arc its rounded
    // cap (1.5) and that 1.42 leave the colour open.
    const auto margin = 3.5 / arcRadius;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        const auto image = render (c.position);
        const auto angleOfValue = valueAngle (c.position);
        // Samples the pixel under the arc's centre line at the given angle.
        const auto colourAt = [&] (double angle) { return pixelAt (image, editorKnobPoint (arcRadius, angle)).getARGB(); };

        // The start cap of even the shortest value arc covers the track's first pixel.
        EXPECT_EQ (colourAt (startAngle), (c.valueArcShown ? valueColour : trackColour).getARGB());
        // The end of the track shows the value colour only when the position is 1.
        EXPECT_EQ (colourAt (endAngle), (c.position == 1.0f ? valueColour : trackColour).getARGB());

        // Angles within margin of the value's angle are not checked, as either colour may show
        // there.
        for (auto angle = startAngle + 0.05; angle < endAngle; angle += 0.05)
        {
            SCOPED_TRACE (angle);

            if (c.valueArcShown && angle < angleOfValue - margin)
            {
                EXPECT_EQ (colourAt (angle), valueColour.getARGB());
            }
            else if (! c.valueArcShown || angle > angleOfValue + margin)
            {
                EXPECT_EQ (colourAt (angle), trackColour.getARGB());
            }
        }

        // Nothing in the gap below the centre, beyond both ends of the track.
        for (auto angle = endAngle + margin; angle < startAngle + juce::MathConstants<double>::twoPi - margin; angle += 0.05)
            EXPECT_EQ (juce::Colour (colourAt (angle)).getAlpha(), 0) << angle;
    }
}

TEST_F (KnobDrawing, PointerStandsStraightUpAtHalfWayFrom17_4To49_88)
{
    const auto image = render (0.5f);
    // The body is one colour along a row, so the pixel at x 60, clear of the pointer, gives the
    // body colour for that row.
    const auto shareInColumn = [&image] (juce::Point<int> p) { return pointerShare (image.getPixelAt (p.x, p.y), image.getPixelAt (60, p.y)); };
    const auto shareInRow55 = [&image] (juce::Point<int> p) { return pointerShare (image.getPixelAt (p.x, p.y), image.getPixelAt (60, 55)); };

    // Wholly covered: x 67 and 68 lie in 66.8..69.2, rows 39..69 in 38.12..70.6.
    for (int row = 39; row <= 69; ++row)
    {
        // Columns 67 and 68 lie wholly inside the pointer's width from row 39 to row 69.
        EXPECT_EQ (image.getPixelAt (67, row).getARGB(), valueColour.getARGB()) << row;
        EXPECT_EQ (image.getPixelAt (68, row).getARGB(), valueColour.getARGB()) << row;
    }

    // Just above and below the pointer the body shows through.
    EXPECT_TRUE (coloursNear (image.getPixelAt (68, 37), expectedBodyColour (37), 2));
    EXPECT_TRUE (coloursNear (image.getPixelAt (68, 71), expectedBodyColour (71), 2));

    // Rows 34 to 74 take in the pointer's whole length: about 32.48 long, centred at y 88 - 33.64
    // = 54.36.
    const auto length = profileAlong ({ 68, 34 }, { 0, 1 }, 41, shareInColumn);
    EXPECT_NEAR (length.total, 49.88f - 17.4f, 0.1f);
    EXPECT_NEAR (length.centre.y, 88.0f - (49.88f + 17.4f) * 0.5f, 0.05f);

    // Across row 55 the pointer is 2.4 wide and centred at x 68.
    const auto width = profileAlong ({ 62, 55 }, { 1, 0 }, 13, shareInRow55);
    EXPECT_NEAR (width.total, 2.4f, 0.04f);
    EXPECT_NEAR (width.centre.x, 68.0f, 0.05f);
}

TEST_F (KnobDrawing, PointerFollowsTheValueAngle)
{
    for (const auto position : { 0.0f, 0.25f, 0.75f, 1.0f })
    {
        SCOPED_TRACE (position);
        const auto image = render (position);
        const auto angle = valueAngle (position);
        const auto shareAt = [&] (double distance, double towards)
        {
            // The body reference comes from the row's gradient, since the sampled point may lie in
            // any column.
            const auto point = editorKnobPoint (distance, towards);
            return pointerShare (pixelAt (image, point), expectedBodyColour (static_cast<int> (std::floor (point.y))));
        };

        // The pointer must cover points along the value's angle at distances between its two ends.
        for (const auto distance : { 20.0, 33.0, 47.0 })
            EXPECT_GT (shareAt (distance, angle), 0.9f) << distance;

        // Points opposite the pointer, 0.3 off its angle, and before its start or past its end
        // must show almost only the body.
        EXPECT_LT (shareAt (33.0, angle + juce::MathConstants<double>::pi), 0.05f);
        EXPECT_LT (shareAt (33.0, angle + 0.3), 0.05f);
        EXPECT_LT (shareAt (12.0, angle), 0.05f);
        EXPECT_LT (shareAt (54.0, angle), 0.05f);
    }
}

TEST_F (KnobDrawing, AreaAtAnOffsetWiderThanHighStaysCentred)
{
    // Area (20, 10, 176, 136): W 164, H 124, r 58 from the height, centre (108, 78).
    const auto image = render (0.0f, { 20, 10, 176, 136 }, { 0, 0, 216, 156 });
    const auto alpha = [&image] (juce::Point<int> p) { return image.getPixelAt (p.x, p.y).getFloatAlpha(); };

    // With the centre at y 78 the top arc is at 78 - 64 = 14, and the side arcs at 108 -/+ 64 = 44
    // and 172.
    const auto top = profileAlong ({ 108, 4 }, { 0, 1 }, 14, alpha);
    EXPECT_NEAR (top.total, 3.0f, 0.05f);
    EXPECT_NEAR (top.centre.y, 14.0f, 0.05f);

    const auto left = profileAlong ({ 36, 78 }, { 1, 0 }, 13, alpha);
    EXPECT_NEAR (left.centre.x, 44.0f, 0.05f);

    const auto right = profileAlong ({ 167, 78 }, { 1, 0 }, 13, alpha);
    EXPECT_NEAR (right.centre.x, 172.0f, 0.05f);

    // The body runs from y 20 to y 136 here.
    EXPECT_TRUE (coloursNear (image.getPixelAt (108, 78), bodyTopColour.interpolatedWith (bodyBottomColour, (78.5f - 20.0f) / 116.0f), 2));
}

TEST_F (KnobDrawing, SliderStateAndColourTablesDoNotChangeTheKnob)
{
    // Disabling the slider and setting its knob colours on both the slider and the look-and-feel
    // must change no pixel of the drawing.
    const auto reference = render (0.3f);

    slider.setEnabled (false);
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::green);
    slider.setColour (juce::Slider::thumbColourId, juce::Colours::blue);
    lookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::yellow);
    lookAndFeel.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::cyan);
    lookAndFeel.setColour (juce::Slider::thumbColourId, juce::Colours::magenta);

    const auto changed = render (0.3f);

    // ASSERT stops at the first differing pixel instead of reporting thousands.
    for (int y = 0; y < reference.getHeight(); ++y)
        for (int x = 0; x < reference.getWidth(); ++x)
            ASSERT_EQ (changed.getPixelAt (x, y).getARGB(), reference.getPixelAt (x, y).getARGB()) << x << ", " << y;
}

TEST_F (KnobDrawing, SmallAreasDrawWithoutCrashing)
{
    // Radius 0 (smaller side 20) and below, down to -4 (a side of 12 or less).
    const juce::Rectangle<int> areas[] = {
        { 10, 10, 20, 20 }, { 10, 10, 20, 40 }, { 10, 10, 19, 19 }, { 10, 10, 15, 30 },
        { 10, 10, 12, 12 }, { 10, 10, 5, 40 }, { 10, 10, 0, 0 },
    };

    // Each area is drawn at three positions; the test only needs these draws to return.
    for (const auto& area : areas)
        for (const auto position : { 0.0f, 0.5f, 1.0f })
            render (position, area, { 0, 0, 60, 60 });

    // At r 0 the track still has radius 6 about (20, 20).
    const auto image = render (0.0f, { 10, 10, 20, 20 }, { 0, 0, 60, 60 });
    // The track lies 6 beyond the body radius, so at radius 0 it passes through (20, 14), six
    // above the centre.
    EXPECT_EQ (image.getPixelAt (20, 14).getARGB(), trackColour.getARGB());
}

TEST_F (KnobDrawing, EditorKnobIsSavedAsPng)
{
    const auto image = render (0.5f, { 0, 0, 136, 176 }, { 0, 0, 136, 176 }, windowBackground);
    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getSiblingFile ("knob-136x176-half.png");
    // Deleting first means the reload below cannot pass on a file left by an earlier run.
    file.deleteFile();

    {
        // The stream is scoped so the PNG is flushed and closed before it is read back.
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    }

    const auto reloaded = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (reloaded.isValid());
    EXPECT_EQ (reloaded.getBounds(), image.getBounds());
    // (68, 55) lies inside the pointer, and (68, 27), 61 from the centre, in the ring where the
    // window background shows.
    EXPECT_EQ (reloaded.getPixelAt (68, 55).getARGB(), valueColour.getARGB());
    EXPECT_EQ (reloaded.getPixelAt (68, 27).getARGB(), windowBackground.getARGB());
    std::cout << "[ knob png ] " << file.getFullPathName() << std::endl;
}
} // namespace
