#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <cstring>

// JUCE's binary tree reader, which the VST3 client uses for the private tree
// in its trailer, as our fix to it bounds the nesting of children and arrays.
namespace
{
// The deepest level of children, counting the root as the first, and the
// most arrays nested in one another, that the reader takes.
constexpr int nestingLimit = 256;

// A tree of the given number of levels, one child on each.
juce::ValueTree levels (int numLevels)
{
    juce::ValueTree root ("L");
    auto deepest = root;

    for (int level = 1; level < numLevels; ++level)
    {
        juce::ValueTree child ("L");
        deepest.appendChild (child, nullptr);
        deepest = child;
    }

    return root;
}

juce::ValueTree deepestOf (juce::ValueTree tree)
{
    while (tree.getNumChildren() > 0)
        tree = tree.getChild (0);

    return tree;
}

// A value of the given number of arrays, each the only element of the one around it.
juce::var arrays (int depth)
{
    juce::var value (false);

    for (int i = 0; i < depth; ++i)
        value = juce::Array<juce::var> { value };

    return value;
}

// A tree whose property "Deep" holds the value, followed by "Bypass" and a child.
juce::ValueTree withDeepProperty (const juce::var& value)
{
    juce::ValueTree tree ("JUCEPrivateData");
    tree.setProperty ("Deep", value, nullptr);
    tree.setProperty ("Bypass", true, nullptr);
    tree.appendChild (juce::ValueTree ("After"), nullptr);
    return tree;
}

juce::ValueTree withDeepestChildHolding (const juce::var& value)
{
    auto tree = levels (nestingLimit);
    deepestOf (tree).setProperty ("Deep", value, nullptr);
    return tree;
}

juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

juce::ValueTree readBack (const juce::MemoryBlock& bytes)
{
    return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
}
} // namespace

TEST (BinaryTreeReading, NestingUpToTheLimitReadsBackExactly)
{
    const struct { const char* name; juce::ValueTree tree; } cases[] = {
        { "children", levels (nestingLimit) },
        { "arrays, then a property and a child", withDeepProperty (arrays (nestingLimit)) },
        { "arrays in the deepest child", withDeepestChildHolding (arrays (nestingLimit)) },
    };

    for (const auto& c : cases)
    {
        const auto bytes = bytesOf (c.tree);
        const auto read = readBack (bytes);

        ASSERT_TRUE (read.isValid()) << c.name;
        EXPECT_TRUE (read.isEquivalentTo (c.tree)) << c.name;
        EXPECT_EQ (bytesOf (read), bytes) << c.name;
    }
}

// Stopping at the limit and reading on would take the rest of the deep part
// as the ancestors' next properties and children: a later child would be
// lost, and a property after a deep array read from the wrong bytes.
TEST (BinaryTreeReading, NestingBeyondTheLimitFailsTheWholeRead)
{
    auto childrenThenSibling = juce::ValueTree ("Root");
    childrenThenSibling.appendChild (levels (nestingLimit), nullptr);
    childrenThenSibling.appendChild (juce::ValueTree ("Sibling"), nullptr);

    const struct { const char* name; juce::ValueTree tree; } cases[] = {
        { "children, then a sibling", childrenThenSibling },
        { "arrays, then a property and a child", withDeepProperty (arrays (nestingLimit + 1)) },
        { "arrays in an array after other elements", withDeepProperty (juce::Array<juce::var> { 1, "two", arrays (nestingLimit) }) },
        { "arrays in the deepest child", withDeepestChildHolding (arrays (nestingLimit + 1)) },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (readBack (bytesOf (c.tree)).isValid()) << c.name;
}

// Data that ends early still reads as far as it goes, as JUCE reads it, also
// right after a read that went too deep.
TEST (BinaryTreeReading, TruncatedTreesStillReadAsFarAsTheyGo)
{
    juce::ValueTree tree ("Root");
    tree.appendChild (juce::ValueTree ("First"), nullptr);
    tree.appendChild (juce::ValueTree ("Second"), nullptr);

    // Ends where the second child would start: its type, no properties, no children.
    auto truncated = bytesOf (tree);
    truncated.setSize (truncated.getSize() - std::strlen ("Second") - 3);

    ASSERT_FALSE (readBack (bytesOf (withDeepProperty (arrays (nestingLimit + 1)))).isValid());
    ASSERT_FALSE (readBack (bytesOf (levels (nestingLimit + 1))).isValid());

    const auto read = readBack (truncated);
    ASSERT_TRUE (read.isValid());
    ASSERT_EQ (read.getNumChildren(), 1);
    EXPECT_EQ (read.getChild (0).getType().toString(), "First");
}
