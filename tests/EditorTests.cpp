/*
 * Tests the plug-in's editor by opening it the way the plug-in client does and driving its
 * children directly. The EditorTest fixture owns a processor and the editor that
 * createEditorIfNeeded returns, and tells the processor before it deletes that editor. Helper
 * methods reach the eight children by index in the Child order and set parameters in real units.
 * mouseEvent builds synthetic events that the tests hand straight to a slider's mouse handlers,
 * with no window or message loop. ParameterRecorder listens to one parameter so that tests can
 * check what a host would see, such as exactly one begin/end gesture pair per user action.
 */
#include "editor/FernovaleAudioProcessorEditor.h"
#include "editor/KestrowinLookAndFeel.h"
#include "processor/FernovaleAudioProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using Rect = juce::Rectangle<int>;

// Paint must produce these exact ARGB values: the header value for every row above y 44 and the
// background value below it. The pixel tests compare them for equality, so a change to the
// editor's fills has to be made here too.
constexpr juce::uint32 backgroundArgb = 0xff1a222e;
constexpr juce::uint32 headerArgb = 0xff5f8b86;

// Children in the order the editor adds them.
enum Child { title, maker, warpCaption, stretchCaption, feedbackCaption, warpKnob, stretchKnob, feedbackKnob };

// Indexed by column 0 to 2, the same order as the knobs, which sit at warpKnob + column.
const char* const parameterIds[] = { "WARP", "STRETCH", "FEEDBACK" };

// Records what a parameter tells its listeners, as a host would see it.
struct ParameterRecorder : juce::AudioProcessorParameter::Listener
{
    // Registers on construction and unregisters on destruction, so a recorder made inside a loop
    // iteration sees only that iteration's notifications. The parameter must outlive the recorder.
    explicit ParameterRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float value) override
    {
        ++valueChanges;
        // Stays false once any reported value is non-finite, even if later values are finite.
        allFinite = allFinite && std::isfinite (value);
    }
    // Appends true for a gesture's begin and false for its end, in the order they arrive, so
    // nesting and missing ends stay visible.
    void parameterGestureChanged (int, bool starting) override { gestures.push_back (starting); }

    // True only for a single begin followed by a single end. An empty vector, or a nested {true,
    // true, false, false}, fails.
    bool reportedOneGesture() const { return gestures == std::vector<bool> { true, false }; }

    juce::AudioProcessorParameter& parameter;
    int valueChanges = 0;
    bool allFinite = true;
    std::vector<bool> gestures;
};

// Builds a left-button event that has target as both its event and originating component, with its
// time and mouse-down time both set to now. It counts as a drag only when position differs from
// downPosition. Pass clicks as 2 for a double click.
juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, juce::Point<float> downPosition,
                             juce::ModifierKeys modifiers, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position,
             modifiers.withFlags (juce::ModifierKeys::leftButtonModifier),
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, downPosition, now, clicks,
             position != downPosition };
}

// An editor opened the way the plug-in client opens it, and closed the same way.
class EditorTest : public ::testing::Test
{
protected:
    // Closes here so that every test releases its editor through the processor, even a test that
    // ends at a failed ASSERT.
    ~EditorTest() override { close(); }

    void close()
    {
        // editorBeingDeleted clears the processor's active editor. Without this call, a later
        // createEditorIfNeeded would hand back the deleted pointer. The null check lets close()
        // run twice, first from a test and then from the destructor.
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    juce::Component& child (int index) { return *editor->getChildComponent (index); }
    // A reference dynamic_cast throws std::bad_cast when the child is not a Label, and gtest
    // reports that as a test failure instead of undefined behaviour.
    juce::Label& label (int index) { return dynamic_cast<juce::Label&> (child (index)); }
    juce::Slider& knob (int column) { return dynamic_cast<juce::Slider&> (child (warpKnob + column)); }

    juce::RangedAudioParameter& parameter (int column)
    {
        return *processor.parameters.getParameter (parameterIds[column]);
    }

    // Takes the value in the parameter's own units and converts it to 0..1, the way a host sends
    // it. For example, 300 ms on STRETCH passes through that parameter's skewed range.
    void setParameter (int column, float value)
    {
        auto& p = parameter (column);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    // Reads the atomic plain value that the processor uses, in real units, not the slider's copy
    // of it.
    float rawValue (int column) { return processor.parameters.getRawParameterValue (parameterIds[column])->load(); }

    static juce::Label& textBox (juce::Slider& slider)
    {
        // Takes the first Label child of the slider as its text box. It throws when there is none,
        // so the calling test fails instead of dereferencing nothing.
        for (auto* c : slider.getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (c))
                return *box;

        throw std::runtime_error ("slider without a text box");
    }

    // Opens the box as a click does, types, then moves the focus away, which takes the text.
    static void typeInto (juce::Slider& slider, const juce::String& text)
    {
        auto& box = textBox (slider);
        // A failed ASSERT here returns only from typeInto and not from the test, so the caller's
        // expectations still run and report the stale text.
        ASSERT_TRUE (box.isEditableOnSingleClick());
        box.showEditor();
        auto* textEditor = box.getCurrentTextEditor();
        ASSERT_NE (textEditor, nullptr);
        textEditor->setText (text, false);
        // Passing false keeps the typed text, so the label commits it and the slider parses it,
        // applying its range, its interval and the suffix.
        box.hideEditor (false);
    }

    // Bounds are in the editor's coordinates and in Child order, so the result compares directly
    // with the layout tables.
    std::array<Rect, 8> childBounds()
    {
        std::array<Rect, 8> bounds;
        for (int i = 0; i < 8; ++i)
            bounds[(size_t) i] = child (i).getBounds();
        return bounds;
    }

    // Declared before editor, so the processor is built first and destroyed last. The editor's
    // destructor can then still reach it.
    FernovaleAudioProcessor processor;
    // The test owns the editor through this pointer; the processor only keeps track of it as the
    // active editor.
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditorIfNeeded() };
};

// Children in the order title, maker, three captions, three knobs.
const std::array<Rect, 8> layoutAtFixedSize { {
    { 16, 6, 298, 32 }, { 314, 6, 150, 32 },
    { 20, 64, 136, 22 }, { 172, 64, 136, 22 }, { 324, 64, 136, 22 },
    { 20, 86, 136, 194 }, { 172, 86, 136, 194 }, { 324, 86, 136, 194 },
} };
} // namespace

TEST_F (EditorTest, RightAfterConstruction)
{
    ASSERT_NE (editor, nullptr);
    EXPECT_NE (dynamic_cast<FernovaleAudioProcessorEditor*> (editor.get()), nullptr);
    // 480 x 300 is the fixed size, and the layoutAtFixedSize table is computed for it.
    EXPECT_EQ (editor->getWidth(), 480);
    EXPECT_EQ (editor->getHeight(), 300);
    EXPECT_FALSE (editor->isResizable());

    // Exactly eight children. The Child enum and every index-based helper depend on both this
    // count and this order.
    ASSERT_EQ (editor->getNumChildComponents(), 8);
    const char* const labelTexts[] = { "FERNOVALE", "VEXRO", "WARP", "STRETCH", "FEEDBACK" };
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (child (i).isVisible());
        // Children before warpKnob, which are the title, the maker and the three captions, are
        // labels. The rest are knobs.
        if (i < warpKnob)
        {
            ASSERT_NE (dynamic_cast<juce::Label*> (&child (i)), nullptr);
            EXPECT_EQ (label (i).getText(), labelTexts[i]);
        }
        else
        {
            ASSERT_NE (dynamic_cast<juce::Slider*> (&child (i)), nullptr);
        }
    }

    auto& editorLookAndFeel = editor->getLookAndFeel();
    EXPECT_NE (dynamic_cast<KestrowinLookAndFeel*> (&editorLookAndFeel), nullptr);
    // The editor installs its own look-and-feel instead of changing the global default.
    EXPECT_NE (&editorLookAndFeel, &juce::LookAndFeel::getDefaultLookAndFeel());

    // A child without a look-and-feel of its own falls back to the default once detached.
    std::vector<juce::Component*> children (editor->getChildren().begin(), editor->getChildren().end());
    // removeAllChildren detaches the children without deleting them, because the editor still owns
    // them. A child that is left with the default shows it had no look-and-feel set on itself and
    // got the editor's only from its parent.
    editor->removeAllChildren();
    for (auto* c : children)
        EXPECT_EQ (&c->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel()) << c->getName();
}

TEST_F (EditorTest, LayoutAtTheFixedSize)
{
    EXPECT_EQ (childBounds(), layoutAtFixedSize);

    // Each knob's x plus the box's 26 gives 20 + 26 = 46, 172 + 26 = 198 and 324 + 26 = 350. The y
    // is 86 + 176 = 262.
    const int textBoxX[] = { 46, 198, 350 };
    for (int column = 0; column < 3; ++column)
    {
        SCOPED_TRACE (parameterIds[column]);
        auto& slider = knob (column);
        auto& box = textBox (slider);
        // The box is centred in the 136-wide knob, since (136 - 84) / 2 = 26, and sits at its
        // bottom, since 194 - 18 = 176.
        EXPECT_EQ (box.getBounds(), Rect (26, 176, 84, 18));
        EXPECT_EQ (editor->getLocalArea (&box, box.getLocalBounds()), Rect (textBoxX[column], 262, 84, 18));

        const auto sliderLayout = slider.getLookAndFeel().getSliderLayout (slider);
        // The rotary area is whatever the text box leaves: 194 - 18 = 176 pixels high over the
        // knob's full width.
        EXPECT_EQ (sliderLayout.sliderBounds, Rect (0, 0, 136, 176));
        EXPECT_EQ (sliderLayout.textBoxBounds, Rect (26, 176, 84, 18));
    }
}

TEST_F (EditorTest, LayoutAtOtherSizes)
{
    // Each row gives the exact bounds at one size. At 481 the extra pixel goes to the title and
    // the last column. The knob height is height - 106, for example 300 - 106 = 194, and it stops
    // at 0. Below 106 the captions shrink, then at 43 and below the header shrinks, and no width
    // or height goes negative.
    const struct { int width, height; std::array<Rect, 8> bounds; } table[] = {
        { 481, 300, { { { 16, 6, 299, 32 }, { 315, 6, 150, 32 }, { 20, 64, 136, 22 }, { 172, 64, 136, 22 }, { 324, 64, 137, 22 }, { 20, 86, 136, 194 }, { 172, 86, 136, 194 }, { 324, 86, 137, 194 } } } },
        { 482, 301, { { { 16, 6, 300, 32 }, { 316, 6, 150, 32 }, { 20, 64, 136, 22 }, { 172, 64, 136, 22 }, { 324, 64, 138, 22 }, { 20, 86, 136, 195 }, { 172, 86, 136, 195 }, { 324, 86, 138, 195 } } } },
        { 1000, 600, { { { 16, 6, 645, 32 }, { 661, 6, 323, 32 }, { 20, 64, 309, 22 }, { 345, 64, 309, 22 }, { 670, 64, 310, 22 }, { 20, 86, 309, 494 }, { 345, 86, 309, 494 }, { 670, 86, 310, 494 } } } },
        // Heights below the fixed size.
        { 480, 106, { { { 16, 6, 298, 32 }, { 314, 6, 150, 32 }, { 20, 64, 136, 22 }, { 172, 64, 136, 22 }, { 324, 64, 136, 22 }, { 20, 86, 136, 0 }, { 172, 86, 136, 0 }, { 324, 86, 136, 0 } } } },
        { 480, 105, { { { 16, 6, 298, 32 }, { 314, 6, 150, 32 }, { 20, 64, 136, 21 }, { 172, 64, 136, 21 }, { 324, 64, 136, 21 }, { 20, 85, 136, 0 }, { 172, 85, 136, 0 }, { 324, 85, 136, 0 } } } },
        { 480, 85, { { { 16, 6, 298, 32 }, { 314, 6, 150, 32 }, { 20, 64, 136, 1 }, { 172, 64, 136, 1 }, { 324, 64, 136, 1 }, { 20, 65, 136, 0 }, { 172, 65, 136, 0 }, { 324, 65, 136, 0 } } } },
        { 480, 84, { { { 16, 6, 298, 32 }, { 314, 6, 150, 32 }, { 20, 64, 136, 0 }, { 172, 64, 136, 0 }, { 324, 64, 136, 0 }, { 20, 64, 136, 0 }, { 172, 64, 136, 0 }, { 324, 64, 136, 0 } } } },
        { 480, 44, { { { 16, 6, 298, 32 }, { 314, 6, 150, 32 }, { 20, 64, 136, 0 }, { 172, 64, 136, 0 }, { 324, 64, 136, 0 }, { 20, 64, 136, 0 }, { 172, 64, 136, 0 }, { 324, 64, 136, 0 } } } },
        { 480, 43, { { { 16, 6, 298, 31 }, { 314, 6, 150, 31 }, { 20, 63, 136, 0 }, { 172, 63, 136, 0 }, { 324, 63, 136, 0 }, { 20, 63, 136, 0 }, { 172, 63, 136, 0 }, { 324, 63, 136, 0 } } } },
        { 480, 12, { { { 16, 6, 298, 0 }, { 314, 6, 150, 0 }, { 20, 32, 136, 0 }, { 172, 32, 136, 0 }, { 324, 32, 136, 0 }, { 20, 32, 136, 0 }, { 172, 32, 136, 0 }, { 324, 32, 136, 0 } } } },
        { 480, 0, { { { 16, 6, 298, 0 }, { 314, 6, 150, 0 }, { 20, 20, 136, 0 }, { 172, 20, 136, 0 }, { 324, 20, 136, 0 }, { 20, 20, 136, 0 }, { 172, 20, 136, 0 }, { 324, 20, 136, 0 } } } },
        // Widths below the fixed size.
        { 75, 300, { { { 16, 6, 28, 32 }, { 44, 6, 15, 32 }, { 20, 64, 1, 22 }, { 37, 64, 1, 22 }, { 54, 64, 1, 22 }, { 20, 86, 1, 194 }, { 37, 86, 1, 194 }, { 54, 86, 1, 194 } } } },
        { 74, 300, { { { 16, 6, 28, 32 }, { 44, 6, 14, 32 }, { 20, 64, 0, 22 }, { 36, 64, 0, 22 }, { 52, 64, 2, 22 }, { 20, 86, 0, 194 }, { 36, 86, 0, 194 }, { 52, 86, 2, 194 } } } },
        { 33, 300, { { { 16, 6, 0, 32 }, { 16, 6, 1, 32 }, { 20, 64, 0, 22 }, { 23, 64, 0, 22 }, { 26, 64, 0, 22 }, { 20, 86, 0, 194 }, { 23, 86, 0, 194 }, { 26, 86, 0, 194 } } } },
        { 32, 300, { { { 16, 6, 0, 32 }, { 16, 6, 0, 32 }, { 20, 64, 0, 22 }, { 22, 64, 0, 22 }, { 24, 64, 0, 22 }, { 20, 86, 0, 194 }, { 22, 86, 0, 194 }, { 24, 86, 0, 194 } } } },
        { 24, 300, { { { 16, 6, 0, 32 }, { 16, 6, 0, 32 }, { 20, 64, 0, 22 }, { 20, 64, 0, 22 }, { 20, 64, 0, 22 }, { 20, 86, 0, 194 }, { 20, 86, 0, 194 }, { 20, 86, 0, 194 } } } },
        { 0, 300, { { { 16, 6, 0, 32 }, { 16, 6, 0, 32 }, { 20, 64, 0, 22 }, { 20, 64, 0, 22 }, { 20, 64, 0, 22 }, { 20, 86, 0, 194 }, { 20, 86, 0, 194 }, { 20, 86, 0, 194 } } } },
        { 0, 0, { { { 16, 6, 0, 0 }, { 16, 6, 0, 0 }, { 20, 20, 0, 0 }, { 20, 20, 0, 0 }, { 20, 20, 0, 0 }, { 20, 20, 0, 0 }, { 20, 20, 0, 0 }, { 20, 20, 0, 0 } } } },
    };

    for (const auto& row : table)
    {
        SCOPED_TRACE (juce::String (row.width) + " x " + juce::String (row.height));
        // Each size is set straight after the previous one, so the table also checks that the
        // layout depends only on the current size.
        editor->setSize (row.width, row.height);
        EXPECT_EQ (childBounds(), row.bounds);
    }

    // Back at the fixed size the layout is the original one again.
    editor->setSize (480, 300);
    // Returning to 480 x 300 restores the original layout, so nothing kept from the smaller sizes
    // carries over.
    EXPECT_EQ (childBounds(), layoutAtFixedSize);
}

TEST_F (EditorTest, PaintFillsBackgroundAndHeaderBand)
{
    // The sizes sit on both sides of the 44-row band: 45 leaves one background row, 44 leaves
    // none, and 20 clips the band to the height.
    const struct { int width, height; } sizes[] = { { 480, 300 }, { 480, 45 }, { 480, 44 }, { 480, 20 }, { 90, 120 } };

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height));
        editor->setSize (size.width, size.height);
        // The image starts cleared, so any pixel that paint skips stays transparent and counts as
        // wrong.
        juce::Image image (juce::Image::ARGB, size.width, size.height, true);
        {
            juce::Graphics g (image);
            // Calling paint directly draws only the editor's own fills, without the children, so
            // every pixel must be one of the two fills.
            editor->paint (g);
        }

        int wrongPixels = 0;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                if (image.getPixelAt (x, y).getARGB() != (y < 44 ? headerArgb : backgroundArgb))
                    ++wrongPixels;

        EXPECT_EQ (wrongPixels, 0);
    }
}

TEST_F (EditorTest, RenderedEditorShowsBandAndBackgroundAroundTheChildren)
{
    // Unlike the paint test, this snapshot includes the children drawn over the fills.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    ASSERT_EQ (image.getWidth(), 480);
    ASSERT_EQ (image.getHeight(), 300);

    int checkedPixels = 0;
    int wrongPixels = 0;
    for (int y = 0; y < 300; ++y)
    {
        for (int x = 0; x < 480; ++x)
        {
            bool underAChild = false;
            for (int i = 0; i < 8; ++i)
                underAChild = underAChild || child (i).getBounds().contains (x, y);

            if (underAChild)
                continue;

            ++checkedPixels;
            if (image.getPixelAt (x, y).getARGB() != (y < 44 ? headerArgb : backgroundArgb))
                ++wrongPixels;
        }
    }

    // Requires that more than 480 * 44 / 2 = 10560 pixels are checked, so a layout that covers
    // most of the editor cannot pass with almost nothing compared.
    EXPECT_GT (checkedPixels, 480 * 44 / 2);
    EXPECT_EQ (wrongPixels, 0);

    // The knobs and labels do draw: something other than the two fills shows in each knob and in the title.
    const auto drawsSomething = [&image] (Rect area)
    {
        // Returns true at the first pixel that is neither fill value. An area with no such pixel,
        // including an empty one, gives false.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto argb = image.getPixelAt (x, y).getARGB(); argb != headerArgb && argb != backgroundArgb)
                    return true;
        return false;
    };

    // All eight children are checked, including the maker label and each knob.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (drawsSomething (child (i).getBounds())) << "child " << i;
}

TEST_F (EditorTest, Labels)
{
    const auto monospaced = juce::Font::getDefaultMonospacedFontName();
    const struct { Child index; const char* text; float height; bool bold; juce::uint32 colour; int justification; } table[] = {
        { title, "FERNOVALE", 22.0f, true, 0xff16202b, juce::Justification::centredLeft },
        { maker, "VEXRO", 13.0f, true, 0xff16202b, juce::Justification::centredRight },
        { warpCaption, "WARP", 13.0f, false, 0xffd8dde2, juce::Justification::centred },
        { stretchCaption, "STRETCH", 13.0f, false, 0xffd8dde2, juce::Justification::centred },
        { feedbackCaption, "FEEDBACK", 13.0f, false, 0xffd8dde2, juce::Justification::centred },
    };

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.text);
        auto& l = label (row.index);
        EXPECT_EQ (l.getText(), row.text);

        // The font the label is drawn in, as its look-and-feel gives it.
        const auto font = l.getLookAndFeel().getLabelFont (l);
        EXPECT_EQ (font.getTypefaceName(), monospaced);
        EXPECT_EQ (font.getHeight(), row.height);
        EXPECT_EQ (font.isBold(), row.bold);
        EXPECT_FALSE (font.isItalic());
        EXPECT_FALSE (font.isUnderlined());

        // The colour has to be set on the label itself. A colour found only through the
        // look-and-feel would pass findColour but fail this check.
        EXPECT_TRUE (l.isColourSpecified (juce::Label::textColourId)) << "colour not set on the label itself";
        EXPECT_EQ (l.findColour (juce::Label::textColourId).getARGB(), row.colour);
        EXPECT_EQ (l.getJustificationType().getFlags(), row.justification);
        // A zero border leaves the text the whole bounds checked in the layout tests.
        EXPECT_EQ (l.getBorderSize(), juce::BorderSize<int> (0));
        EXPECT_FALSE (l.isEditable());
    }
}

TEST_F (EditorTest, KnobSetUp)
{
    // Per column, the suffix, start, end, interval and skew. Only STRETCH is skewed, with 0.35
    // over 10 to 2000 ms.
    const struct { const char* suffix; double start, end, interval, skew; } table[] = {
        { " %", 0.0, 100.0, 0.1, 1.0 },
        { " ms", 10.0, 2000.0, 1.0, 0.35 },
        { " %", 0.0, 120.0, 0.1, 1.0 },
    };

    for (int column = 0; column < 3; ++column)
    {
        SCOPED_TRACE (parameterIds[column]);
        const auto& row = table[column];
        auto& slider = knob (column);

        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (slider.isTextBoxEditable());
        EXPECT_EQ (slider.getTextBoxWidth(), 84);
        EXPECT_EQ (slider.getTextBoxHeight(), 18);
        EXPECT_EQ (slider.getTextValueSuffix(), row.suffix);

        // The framework's rotary defaults stay: 1.2 pi to 2.8 pi, stopping at both ends.
        const auto rotary = slider.getRotaryParameters();
        EXPECT_FLOAT_EQ (rotary.startAngleRadians, juce::MathConstants<float>::pi * 1.2f);
        EXPECT_FLOAT_EQ (rotary.endAngleRadians, juce::MathConstants<float>::pi * 2.8f);
        EXPECT_TRUE (rotary.stopAtEnd);

        // The range comes from the parameter through the attachment.
        const auto& range = slider.getNormalisableRange();
        EXPECT_DOUBLE_EQ (range.start, row.start);
        EXPECT_DOUBLE_EQ (range.end, row.end);
        EXPECT_NEAR (range.interval, row.interval, 1e-6);
        EXPECT_NEAR (range.skew, row.skew, 1e-6);

        // Text-box colours are set on the knob itself and reach the box.
        const struct { int id; juce::uint32 argb; } colours[] = {
            { juce::Slider::textBoxTextColourId, 0xffccd4db },
            { juce::Slider::textBoxBackgroundColourId, 0xff2b3643 },
            { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        };
        for (const auto& colour : colours)
        {
            EXPECT_TRUE (slider.isColourSpecified (colour.id)) << colour.id;
            EXPECT_EQ (slider.findColour (colour.id).getARGB(), colour.argb) << colour.id;
        }

        // The slider passes its text-box colours on to the label's text, background and outline
        // colours. These checks confirm the values arrive on the box itself.
        auto& box = textBox (slider);
        EXPECT_EQ (box.findColour (juce::Label::textColourId).getARGB(), 0xffccd4dbu);
        EXPECT_EQ (box.findColour (juce::Label::backgroundColourId).getARGB(), 0xff2b3643u);
        EXPECT_EQ (box.findColour (juce::Label::outlineColourId).getARGB(), 0x00000000u);
        EXPECT_TRUE (box.isEditableOnSingleClick());

        // The box's font comes from the look-and-feel's label font, like the captions, at 13
        // points and not bold.
        const auto font = box.getLookAndFeel().getLabelFont (box);
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
        EXPECT_EQ (font.getHeight(), 13.0f);
        EXPECT_FALSE (font.isBold());
    }
}

TEST_F (EditorTest, ParameterChangesMoveTheKnobsAndTheirText)
{
    // Percent values show one decimal and milliseconds show none. For example, 63.7 reads "63.7 %"
    // and 1234 reads "1234 ms".
    const struct { int column; float value; const char* text; } table[] = {
        { 0, 25.0f, "25.0 %" }, { 1, 300.0f, "300 ms" }, { 2, 40.0f, "40.0 %" },
        { 0, 0.0f, "0.0 %" }, { 0, 100.0f, "100.0 %" }, { 0, 63.7f, "63.7 %" },
        { 1, 10.0f, "10 ms" }, { 1, 2000.0f, "2000 ms" }, { 1, 1234.0f, "1234 ms" },
        { 2, 0.0f, "0.0 %" }, { 2, 120.0f, "120.0 %" }, { 2, 99.9f, "99.9 %" },
    };

    // A fresh editor shows the defaults before anything is set.
    EXPECT_EQ (textBox (knob (0)).getText(), "25.0 %");
    EXPECT_EQ (textBox (knob (1)).getText(), "300 ms");
    EXPECT_EQ (textBox (knob (2)).getText(), "40.0 %");

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.text);
        setParameter (row.column, row.value);
        // The knob's value and text are checked straight after setting the parameter, with no
        // message loop running in between, so the update reaches the knob within the same call.
        EXPECT_NEAR (knob (row.column).getValue(), row.value, 1e-4);
        EXPECT_EQ (textBox (knob (row.column)).getText(), row.text);
    }
}

TEST_F (EditorTest, DraggingAKnobSetsItsParameterAsOneGesture)
{
    // The drag scale is 250 pixels for a knob's whole range. From the default of 25, 25 pixels on
    // 0..100 gives +10 = 35. 400 pixels would give +160 and stops at 100. On FEEDBACK, -250 pixels
    // gives 40 - 120, which stops at 0.
    const struct { int column; float dragUp; float expected; const char* text; } table[] = {
        { 0, 25.0f, 35.0f, "35.0 %" },    // 250 pixels cover the whole range
        { 0, 400.0f, 100.0f, "100.0 %" }, // stops at the end
        { 2, -250.0f, 0.0f, "0.0 %" },
        { 1, 250.0f, 2000.0f, "2000 ms" },
    };

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.text);
        ParameterRecorder recorder (parameter (row.column));
        auto& slider = knob (row.column);
        // x 68 is the middle of the 136-wide knob, and y 150 lies inside its 176-high rotary area.
        const juce::Point<float> down { 68.0f, 150.0f };
        const auto to = down.translated (0.0f, -row.dragUp);

        // The handlers are called directly, so the whole press, drag and release happens in this
        // call sequence and no window is needed.
        slider.mouseDown (mouseEvent (slider, down, down, {}));
        slider.mouseDrag (mouseEvent (slider, to, down, {}));
        slider.mouseUp (mouseEvent (slider, to, down, {}));

        EXPECT_NEAR (rawValue (row.column), row.expected, 1e-4);
        EXPECT_EQ (textBox (slider).getText(), row.text);
        // Down, drag and up together must produce a single begin/end pair, however many value
        // changes the drag sends.
        EXPECT_TRUE (recorder.reportedOneGesture());
        EXPECT_GT (recorder.valueChanges, 0);
        // Puts the default back so each row starts from it. getDefaultValue is normalised, so it
        // is converted to real units for setParameter.
        setParameter (row.column, parameter (row.column).convertFrom0to1 (parameter (row.column).getDefaultValue()));
    }
}

TEST_F (EditorTest, TypedTextSetsTheParameter)
{
    // Covers the parser's cases: the suffix is optional, leading spaces are ignored, out-of-range
    // input is clamped ("150" to 100, "2500" to 2000, "5" to 10), and values are snapped to the
    // interval ("3.33" to 3.3).
    const struct { int column; const char* typed; float expected; const char* text; } table[] = {
        { 0, "50", 50.0f, "50.0 %" },
        { 0, "50 %", 50.0f, "50.0 %" },
        { 0, "  72.4 %", 72.4f, "72.4 %" },
        { 0, "150", 100.0f, "100.0 %" },
        { 2, "3.33", 3.3f, "3.3 %" },
        { 1, "2500", 2000.0f, "2000 ms" },
        { 1, "5", 10.0f, "10 ms" },
        { 1, "750 ms", 750.0f, "750 ms" },
    };

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.typed);
        // The reset comes before the recorder exists, so only the typed change is recorded.
        setParameter (row.column, parameter (row.column).convertFrom0to1 (parameter (row.column).getDefaultValue()));
        ParameterRecorder recorder (parameter (row.column));

        typeInto (knob (row.column), row.typed);

        EXPECT_NEAR (rawValue (row.column), row.expected, 1e-4);
        EXPECT_EQ (textBox (knob (row.column)).getText(), row.text);
        EXPECT_TRUE (recorder.reportedOneGesture());
    }
}

TEST_F (EditorTest, TypingTheCurrentValueChangesOnlyTheText)
{
    // Each typed text resolves to the current value after parsing and snapping. For example,
    // "40.01" snaps to 40.0 on the 0.1 interval.
    const struct { int column; const char* typed; const char* text; } table[] = {
        { 0, "25", "25.0 %" },
        { 0, "25.00 %", "25.0 %" },
        { 1, "300", "300 ms" },
        { 2, "40.01", "40.0 %" },
    };

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.typed);
        const auto before = rawValue (row.column);
        ParameterRecorder recorder (parameter (row.column));

        typeInto (knob (row.column), row.typed);

        // Exact equality, because the parameter must not be written at all, not even with the same
        // value.
        EXPECT_EQ (rawValue (row.column), before);
        EXPECT_EQ (textBox (knob (row.column)).getText(), row.text);
        // No gesture and no change notification may reach a host when the value stays the same.
        EXPECT_TRUE (recorder.gestures.empty());
        EXPECT_EQ (recorder.valueChanges, 0);
    }
}

TEST_F (EditorTest, DoubleClickAndAltClickResetToTheDefault)
{
    const struct { int column; float elsewhere; float defaultValue; const char* text; } table[] = {
        { 0, 90.0f, 25.0f, "25.0 %" },
        { 1, 10.0f, 300.0f, "300 ms" },
        { 2, 120.0f, 40.0f, "40.0 %" },
    };

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.text);
        auto& slider = knob (row.column);
        // (68, 88) lies inside the rotary area, away from the text box.
        const juce::Point<float> centre { 68.0f, 88.0f };

        // The value is moved off the default before each recorder is created, so the recorder sees
        // only the reset.
        setParameter (row.column, row.elsewhere);
        {
            ParameterRecorder recorder (parameter (row.column));
            slider.mouseDoubleClick (mouseEvent (slider, centre, centre, {}, 2));
            EXPECT_EQ (rawValue (row.column), row.defaultValue);
            EXPECT_EQ (textBox (slider).getText(), row.text);
            EXPECT_TRUE (recorder.reportedOneGesture());
        }

        setParameter (row.column, row.elsewhere);
        {
            ParameterRecorder recorder (parameter (row.column));
            slider.mouseDown (mouseEvent (slider, centre, centre, juce::ModifierKeys::altModifier));
            slider.mouseUp (mouseEvent (slider, centre, centre, juce::ModifierKeys::altModifier));
            EXPECT_EQ (rawValue (row.column), row.defaultValue);
            EXPECT_EQ (textBox (slider).getText(), row.text);
            EXPECT_TRUE (recorder.reportedOneGesture());
        }

        // Alt with another modifier is an ordinary click: nothing moves.
        setParameter (row.column, row.elsewhere);
        {
            // Alt combined with Shift is not the reset chord, and a plain click with no drag
            // leaves the value where it was.
            const auto mods = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier);
            slider.mouseDown (mouseEvent (slider, centre, centre, mods));
            slider.mouseUp (mouseEvent (slider, centre, centre, mods));
            EXPECT_NEAR (rawValue (row.column), row.elsewhere, 1e-4);
        }
    }
}

TEST_F (EditorTest, ArrowKeysStepAKnobAsOneGestureEach)
{
    // One step is the interval: 0.1 for the percent knobs and 1 ms for STRETCH. Up and right raise
    // the value, down and left lower it.
    const struct { int column; juce::KeyPress key; bool handled; float expected; const char* text; } table[] = {
        { 0, juce::KeyPress (juce::KeyPress::upKey), true, 25.1f, "25.1 %" },
        { 0, juce::KeyPress (juce::KeyPress::leftKey), true, 24.9f, "24.9 %" },
        { 1, juce::KeyPress (juce::KeyPress::rightKey), true, 301.0f, "301 ms" },
        { 2, juce::KeyPress (juce::KeyPress::downKey), true, 39.9f, "39.9 %" },
        // Keys with a modifier, and other keys, are not the knob's.
        { 0, juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0), false, 25.0f, "25.0 %" },
        { 1, juce::KeyPress (juce::KeyPress::pageUpKey), false, 300.0f, "300 ms" },
    };

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.key.getTextDescription());
        // Every row starts from the default, so each expected value is the default plus or minus
        // one step.
        setParameter (row.column, parameter (row.column).convertFrom0to1 (parameter (row.column).getDefaultValue()));
        ParameterRecorder recorder (parameter (row.column));

        // keyPressed returns whether the knob took the key. A key it does not take is left for the
        // editor or the host.
        EXPECT_EQ (knob (row.column).keyPressed (row.key), row.handled);

        EXPECT_NEAR (rawValue (row.column), row.expected, 1e-4);
        EXPECT_EQ (textBox (knob (row.column)).getText(), row.text);

        if (row.handled)
            EXPECT_TRUE (recorder.reportedOneGesture());
        else
            EXPECT_TRUE (recorder.gestures.empty());
    }
}

// A key pressed while the mouse holds the knob belongs to the drag: one gesture, not one inside another.
TEST_F (EditorTest, AKeyDuringADragJoinsTheDragsGesture)
{
    ParameterRecorder recorder (parameter (0));
    auto& slider = knob (0);
    const juce::Point<float> down { 68.0f, 150.0f };

    slider.mouseDown (mouseEvent (slider, down, down, {}));
    // The step happens inside the drag's gesture, and the drag then moves on from the stepped
    // value.
    EXPECT_TRUE (slider.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    slider.mouseDrag (mouseEvent (slider, down.translated (0.0f, -25.0f), down, {}));
    slider.mouseUp (mouseEvent (slider, down.translated (0.0f, -25.0f), down, {}));

    // A nested pair such as {true, true, false, false} would fail this check.
    EXPECT_TRUE (recorder.reportedOneGesture());
    EXPECT_GT (recorder.valueChanges, 0);
}

// JUCE's client hands the host's NaN, from a block or through the controller,
// to setValueNotifyingHost; for a block on the audio thread, whose listeners
// pass it on to the knob later. The parameter keeps its value and tells no
// listener, so each knob goes on showing and drawing the value that is heard,
// and a drag, the wheel or a key moves it on from there, with finite values only.
TEST_F (EditorTest, HostNaNLeavesTheKnobsShowingWhatIsHeardAndInControl)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    // These values differ from the defaults, so a silent reset to the default would show in the
    // checks.
    const struct { int column; float value; const char* text; } knobs[] = {
        { 0, 63.7f, "63.7 %" }, { 1, 1234.0f, "1234 ms" }, { 2, 99.9f, "99.9 %" },
    };

    for (const auto& k : knobs)
        setParameter (k.column, k.value);

    // A snapshot of the whole editor, compared pixel by pixel after the NaN writes.
    const auto drawnBefore = editor->createComponentSnapshot (editor->getLocalBounds());

    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.text);
        ParameterRecorder recorder (parameter (k.column));
        // NaN is passed as a normalised value, the way the client forwards it.
        parameter (k.column).setValueNotifyingHost (nan);

        // Exact equality: the stored value must be untouched, not merely close.
        EXPECT_EQ (rawValue (k.column), k.value);
        EXPECT_NEAR (knob (k.column).getValue(), k.value, 1e-4);
        EXPECT_EQ (textBox (knob (k.column)).getText(), k.text);
        // No listener call at all, so neither a host nor the knob's attachment sees the NaN.
        EXPECT_EQ (recorder.valueChanges, 0);
    }

    const auto drawnAfter = editor->createComponentSnapshot (editor->getLocalBounds());
    int changedPixels = 0;

    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 480; ++x)
            changedPixels += drawnAfter.getPixelAt (x, y) != drawnBefore.getPixelAt (x, y) ? 1 : 0;

    // Any redrawn pixel, including one in a text box, counts as a change.
    EXPECT_EQ (changedPixels, 0);

    const juce::Point<float> centre { 68.0f, 88.0f };
    const struct { const char* name; std::function<void (juce::Slider&)> move; } inputs[] = {
        { "drag up", [&] (juce::Slider& slider)
          {
              slider.mouseDown (mouseEvent (slider, centre, centre, {}));
              slider.mouseDrag (mouseEvent (slider, centre.translated (0.0f, -25.0f), centre, {}));
              slider.mouseUp (mouseEvent (slider, centre.translated (0.0f, -25.0f), centre, {}));
          } },
        { "wheel up", [&] (juce::Slider& slider)
          {
              juce::MouseWheelDetails wheel {};
              // A positive deltaY is a wheel movement upward, which raises the value.
              wheel.deltaY = 0.5f;
              const auto now = juce::Time::getCurrentTime();
              // A wheel event carries no clicks and is not a drag. It goes to the slider like the
              // synthetic mouse events.
              slider.mouseWheelMove ({ juce::Desktop::getInstance().getMainMouseSource(), centre, {},
                                       juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                       juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                       juce::MouseInputSource::defaultTiltY, &slider, &slider, now, centre, now, 0, false },
                                     wheel);
          } },
        { "up key", [] (juce::Slider& slider) { slider.keyPressed (juce::KeyPress (juce::KeyPress::upKey)); } },
    };

    for (const auto& input : inputs)
    {
        for (const auto& k : knobs)
        {
            SCOPED_TRACE (std::string (input.name) + " on " + k.text);
            // The value is set and then given NaN right before each input, so the input starts
            // from the state that follows a host's NaN.
            setParameter (k.column, k.value);
            parameter (k.column).setValueNotifyingHost (nan);
            ParameterRecorder recorder (parameter (k.column));

            input.move (knob (k.column));

            // The value rises from the one heard, which shows the move starts from there and not
            // from the NaN.
            EXPECT_GT (rawValue (k.column), k.value);
            // The knob and the parameter agree after the move, within 1e-3 to allow for the float
            // and double round trip.
            EXPECT_NEAR (knob (k.column).getValue(), rawValue (k.column), 1e-3);
            EXPECT_GT (recorder.valueChanges, 0);
            // Every value reported during the move is finite.
            EXPECT_TRUE (recorder.allFinite);
        }
    }
}

TEST_F (EditorTest, ReopeningShowsTheCurrentValues)
{
    setParameter (0, 80.0f);
    auto& slider = knob (1);
    const juce::Point<float> down { 68.0f, 100.0f };
    slider.mouseDown (mouseEvent (slider, down, down, {}));
    // A 250-pixel drag downward covers the whole range, so STRETCH stops at its start, 10 ms,
    // which the ASSERT expects exactly.
    slider.mouseDrag (mouseEvent (slider, down.translated (0.0f, 250.0f), down, {}));
    slider.mouseUp (mouseEvent (slider, down.translated (0.0f, 250.0f), down, {}));
    ASSERT_EQ (rawValue (1), 10.0f);

    close();
    // After close the processor reports no active editor, so the next createEditorIfNeeded call
    // builds a fresh editor.
    EXPECT_EQ (processor.getActiveEditor(), nullptr);

    // Changed while no editor is open.
    setParameter (2, 7.5f);

    // The fixture's editor pointer takes ownership of the new editor, and the fixture destructor
    // closes it as usual.
    editor.reset (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (processor.getActiveEditor(), editor.get());

    EXPECT_EQ (textBox (knob (0)).getText(), "80.0 %");
    EXPECT_EQ (textBox (knob (1)).getText(), "10 ms");
    EXPECT_EQ (textBox (knob (2)).getText(), "7.5 %");
    EXPECT_NEAR (knob (0).getValue(), 80.0, 1e-4);
    EXPECT_NEAR (knob (1).getValue(), 10.0, 1e-4);
    EXPECT_NEAR (knob (2).getValue(), 7.5, 1e-4);

    // The new editor is bound as the first one was.
    setParameter (0, 12.3f);
    EXPECT_EQ (textBox (knob (0)).getText(), "12.3 %");
}

namespace
{
// Counts calls to createEditor, so the test can tell a reused editor from a newly built one.
struct CountingProcessor : FernovaleAudioProcessor
{
    juce::AudioProcessorEditor* createEditor() override
    {
        ++editorsMade;
        return FernovaleAudioProcessor::createEditor();
    }

    int editorsMade = 0;
};
} // namespace

TEST (EditorLifetime, CreateEditorIfNeededReturnsTheOpenEditor)
{
    CountingProcessor processor;
    // The caller owns the returned editor. The processor only remembers it as its active editor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (processor.editorsMade, 1);

    // While an editor is active, further calls return that same pointer and do not call
    // createEditor.
    EXPECT_EQ (processor.createEditorIfNeeded(), editor.get());
    EXPECT_EQ (processor.createEditorIfNeeded(), editor.get());
    EXPECT_EQ (processor.editorsMade, 1);

    // Once editorBeingDeleted has run and the editor is deleted, the next call builds a second
    // editor, which makes editorsMade 2.
    processor.editorBeingDeleted (editor.get());
    editor.reset();

    editor.reset (processor.createEditorIfNeeded());
    EXPECT_NE (editor, nullptr);
    EXPECT_EQ (processor.editorsMade, 2);
    // The processor is told before the unique_ptr deletes the editor at the end of the scope. The
    // processor is declared first, so it is destroyed after the editor.
    processor.editorBeingDeleted (editor.get());
}
