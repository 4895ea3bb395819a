#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The plug-in's colours, its monospaced label font and its rotary knob.
class KestrowinLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KestrowinLookAndFeel();

    juce::Font getLabelFont (juce::Label& label) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider& slider) override;
};
