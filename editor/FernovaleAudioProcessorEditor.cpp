/*
 * Builds the plug-in window: a header band with two labels, then three captioned rotary knobs,
 * each bound to a parameter by an attachment. The constructor styles every child before attaching
 * it, so the parameter's range and text formatting replace the knob's. resized splits the area
 * into the header and three equal columns. paint fills only the background and the header band.
 */
#include "FernovaleAudioProcessorEditor.h"

namespace
{
constexpr int headerHeight = 44;
constexpr int headerInsetX = 16;
constexpr int headerInsetY = 6;
constexpr int bodyInset = 12;
constexpr int columnInset = 8;
constexpr int captionHeight = 22;
constexpr int textBoxWidth = 84;
constexpr int textBoxHeight = 18;

const juce::Colour backgroundColour { 0xff1a222e };
const juce::Colour headerColour { 0xff5f8b86 };
const juce::Colour headerTextColour { 0xff16202b };
const juce::Colour captionTextColour { 0xffd8dde2 };
const juce::Colour textBoxTextColour { 0xffccd4db };
const juce::Colour textBoxBackgroundColour { 0xff2b3643 };

const juce::BorderSize<int> noBorder { 0 };
} // namespace

FernovaleAudioProcessorEditor::FernovaleAudioProcessorEditor (FernovaleAudioProcessor& audioProcessor)
    : AudioProcessorEditor (audioProcessor),
      processorRef (audioProcessor)
{
    // Set before any child is configured, so every child draws through it.
    setLookAndFeel (&lookAndFeel);

    const auto setUpHeaderLabel = [this] (juce::Label& label, const juce::String& text, float height,
                                          juce::Justification justification)
    {
        label.setText (text, juce::dontSendNotification);
        // Monospaced bold at 22 and 13 are the fonts KestrowinLookAndFeel::getLabelFont recognises
        // and keeps; any other height or style here would be replaced by its plain 13 text font.
        label.setFont (juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), height,
                                                      juce::Font::bold)));
        label.setColour (juce::Label::textColourId, headerTextColour);
        label.setJustificationType (justification);
        label.setBorderSize (noBorder);
        addAndMakeVisible (label);
    };

    setUpHeaderLabel (titleLabel, "FERNOVALE", 22.0f, juce::Justification::centredLeft);
    setUpHeaderLabel (makerLabel, "VEXRO", 13.0f, juce::Justification::centredRight);

    const auto setUpCaption = [this] (juce::Label& label, const juce::String& text)
    {
        // Captions set no font, so they get the look-and-feel's plain monospaced text font.
        label.setText (text, juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, captionTextColour);
        label.setJustificationType (juce::Justification::centred);
        label.setBorderSize (noBorder);
        addAndMakeVisible (label);
    };

    setUpCaption (warpLabel, "WARP");
    setUpCaption (stretchLabel, "STRETCH");
    setUpCaption (feedbackLabel, "FEEDBACK");

    setUpRotarySlider (warpSlider, " %");
    setUpRotarySlider (stretchSlider, " ms");
    setUpRotarySlider (feedbackSlider, " %");

    // After the knob set-up, so the parameters' ranges and texts win.
    auto& parameters = processorRef.parameters;
    warpAttachment = std::make_unique<SliderAttachment> (parameters, "WARP", warpSlider);
    stretchAttachment = std::make_unique<SliderAttachment> (parameters, "STRETCH", stretchSlider);
    feedbackAttachment = std::make_unique<SliderAttachment> (parameters, "FEEDBACK", feedbackSlider);

    // setSize triggers resized, which lays out the children configured above.
    setSize (480, 300);
}

FernovaleAudioProcessorEditor::~FernovaleAudioProcessorEditor()
{
    // Detaches the look-and-feel before the member it points to is destroyed with the rest of the
    // editor.
    setLookAndFeel (nullptr);
}

void FernovaleAudioProcessorEditor::setUpRotarySlider (juce::Slider& slider, const juce::String& suffix)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, textBoxHeight);

    // An empty suffix leaves the slider's own text untouched; every caller here passes one.
    if (suffix.isNotEmpty())
        slider.setTextValueSuffix (suffix);

    slider.setColour (juce::Slider::textBoxTextColourId, textBoxTextColour);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, textBoxBackgroundColour);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (slider);
}

void FernovaleAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    g.setColour (headerColour);
    // The band is capped at the component's height, so a window shorter than 44 px shows only
    // header.
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (getWidth()),
                                        static_cast<float> (juce::jmin (getHeight(), headerHeight))));
}

void FernovaleAudioProcessorEditor::resized()
{
    auto body = getLocalBounds();
    // At 480 × 300 the header area is 448 × 32 after the insets; the title takes (2 × 448) / 3 =
    // 298 px and the maker's label the remaining 150.
    auto header = body.removeFromTop (headerHeight).reduced (headerInsetX, headerInsetY);

    // The doubling comes first so the title gets the larger share of the rounding.
    titleLabel.setBounds (header.removeFromLeft ((2 * header.getWidth()) / 3));
    makerLabel.setBounds (header);

    body = body.reduced (bodyInset);
    // The body is 456 × 232 after its inset, giving three 152 px columns; the last column takes
    // whatever remains, so any rounding loss lands there.
    const auto columnWidth = body.getWidth() / 3;

    const auto placeColumn = [] (juce::Rectangle<int> column, juce::Label& caption, juce::Slider& knob)
    {
        // Each column loses 8 px per side, 136 × 216 at the default size; the caption takes its
        // top 22 px and the knob the rest.
        column = column.reduced (columnInset);
        caption.setBounds (column.removeFromTop (captionHeight));
        knob.setBounds (column);
    };

    placeColumn (body.removeFromLeft (columnWidth), warpLabel, warpSlider);
    placeColumn (body.removeFromLeft (columnWidth), stretchLabel, stretchSlider);
    placeColumn (body, feedbackLabel, feedbackSlider);
}

juce::AudioProcessorEditor* FernovaleAudioProcessor::createEditor()
{
    // The caller takes ownership of the returned editor.
    return new FernovaleAudioProcessorEditor (*this);
}
