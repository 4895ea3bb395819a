#pragma once

#include "KestrowinLookAndFeel.h"
#include "processor/FernovaleAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The plug-in's fixed 480 x 300 window: a header band with the title and the
// maker's name, and three captioned knobs bound to the parameters.
class FernovaleAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit FernovaleAudioProcessorEditor (FernovaleAudioProcessor& audioProcessor);
    ~FernovaleAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    void setUpRotarySlider (juce::Slider& slider, const juce::String& suffix);

    FernovaleAudioProcessor& processorRef;
    // Declared before the children so that it outlives every one of them.
    KestrowinLookAndFeel lookAndFeel;

    juce::Label titleLabel;
    juce::Label makerLabel;
    juce::Label warpLabel;
    juce::Label stretchLabel;
    juce::Label feedbackLabel;

    juce::Slider warpSlider;
    juce::Slider stretchSlider;
    juce::Slider feedbackSlider;

    // Declared after the sliders so that each goes before its slider.
    std::unique_ptr<SliderAttachment> warpAttachment;
    std::unique_ptr<SliderAttachment> stretchAttachment;
    std::unique_ptr<SliderAttachment> feedbackAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FernovaleAudioProcessorEditor)
};
