#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The parameter state and the editor need JUCE's message manager to exist.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
