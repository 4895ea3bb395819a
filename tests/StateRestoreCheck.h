#pragma once

#include <juce_core/juce_core.h>

// What any data handed to setStateInformation must leave behind: every
// parameter finite and inside its range, and a save that is a well-formed
// block and restores into a fresh processor to the same values.
// Restores into a fresh processor; returns the first violation, or an empty
// string when the input passes.
juce::String checkStateRestore (const void* data, int sizeInBytes);
