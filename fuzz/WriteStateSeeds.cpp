#include "StateBlocks.h"

#include <juce_events/juce_events.h>

#include <iostream>

// Usage: StateFuzzerSeeds <directory>. Writes one file per seed block.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " <directory>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto directory = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    if (! directory.createDirectory())
    {
        std::cerr << "cannot create " << directory.getFullPathName() << "\n";
        return 1;
    }

    for (const auto& seed : stateblocks::makeSeeds())
    {
        // An empty file would not be written; libFuzzer tries the empty input anyway.
        if (seed.data.isEmpty())
            continue;

        if (! directory.getChildFile (seed.name).replaceWithData (seed.data.getData(), seed.data.getSize()))
        {
            std::cerr << "cannot write " << seed.name << "\n";
            return 1;
        }
    }

    return 0;
}
