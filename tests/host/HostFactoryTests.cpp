/*
 * Tests the module's factory as a host reads it: the factory's own info, that each
 * GetPluginFactory call makes a separate factory, the three classes with their IDs and text in
 * both ASCII and Unicode info, the controller class the component names, and the compatibility
 * class writing an empty JSON list to a host stream. Class IDs are compared as uppercase hex
 * strings built by hexOf, so a mismatch shows in readable form.
 */
#include "HostMemoryStream.h"
#include "HostedPlugin.h"

#include "pluginterfaces/base/iplugincompatibility.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <string>

using namespace Steinberg;

namespace
{
std::string hexOf (const void* data, size_t size)
{
    // Two uppercase hex digits per byte, in memory order; digits holds both plus the terminator.
    // Example: bytes 0x0A, 0xFF give 0AFF, and size 0 gives an empty string.
    std::string text;
    char digits[3];

    for (size_t i = 0; i < size; ++i)
    {
        std::snprintf (digits, sizeof digits, "%02X", static_cast<const unsigned char*> (data)[i]);
        text += digits;
    }

    return text;
}

// Off Windows the SDK keeps each of the four words most significant byte
// first, so the ID's bytes read as its textual form.
std::string expectedClassId (const std::string& secondWord)
{
    // Four words of eight hex digits, 32 in all for the 16-byte ID: a fixed first word, the
    // class's own second word, and the bytes of two four-character strings.
    return "ABCDEF01" + secondWord + hexOf ("Vxro", 4) + hexOf ("Fnvl", 4);
}

struct ExpectedClass
{
    const char* category;
    const char* subCategories;
    const char* secondIdWord;
};

// The order that countClasses and the index loop below require; only the second word tells the IDs
// apart.
const ExpectedClass expectedClasses[] = {
    { "Audio Module Class", "Fx", "9182FAEB" },
    { "Component Controller Class", "Fx", "1234ABCD" },
    { "Plugin Compatibility Class", "", "C0DEF00D" },
};
} // namespace

TEST (HostFactory, FactoryInfo)
{
    auto info = host::factory().info();

    EXPECT_EQ (info.vendor(), "Vexro");
    EXPECT_EQ (info.url(), "");
    EXPECT_EQ (info.email(), "");
    // Together the two checks pin the flags to kUnicode alone, with no other bit set.
    EXPECT_EQ (info.flags(), 16);
    EXPECT_EQ (info.flags(), PFactoryInfo::kUnicode);
}

TEST (HostFactory, EveryCallOfGetPluginFactoryMakesANewFactory)
{
    const auto library = host::modulePath() + "/Contents/x86_64-linux/FERNOVALE.so";
    // RTLD_NOLOAD returns a handle only for a library that is already loaded, so this confirms the
    // path is the module the host uses without loading a second copy.
    void* handle = dlopen (library.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE (handle, nullptr) << library << " is not the loaded module";

    const auto getFactory = reinterpret_cast<GetFactoryProc> (dlsym (handle, "GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);

    const auto first = owned (getFactory());
    const auto second = owned (getFactory());
    EXPECT_NE (first.get(), nullptr);
    // Three distinct pointers: no call hands back a shared factory.
    EXPECT_NE (first.get(), second.get());
    EXPECT_NE (first.get(), host::factory().get().get());

    // Drops only the reference this dlopen took; the host still holds the module.
    dlclose (handle);
}

TEST (HostFactory, ThreeClassesInOrder)
{
    const auto& factory = host::factory().get();
    // Both extended interfaces are required: the loop reads ASCII info through the second and
    // Unicode info through the third.
    const auto factory2 = U::cast<IPluginFactory2> (factory);
    const auto factory3 = U::cast<IPluginFactory3> (factory);
    ASSERT_NE (factory2, nullptr);
    ASSERT_NE (factory3, nullptr);
    ASSERT_EQ (factory->countClasses(), 3);

    for (int32 index = 0; index < 3; ++index)
    {
        const auto& expected = expectedClasses[index];
        SCOPED_TRACE (expected.category);

        // Zero-initialised, so any field the factory leaves unwritten compares as empty.
        PClassInfo2 ascii {};
        ASSERT_EQ (factory2->getClassInfo2 (index, &ascii), kResultOk);
        EXPECT_EQ (hexOf (ascii.cid, sizeof ascii.cid), expectedClassId (expected.secondIdWord));
        EXPECT_EQ (ascii.cardinality, PClassInfo::kManyInstances);
        EXPECT_STREQ (ascii.category, expected.category);
        EXPECT_STREQ (ascii.name, "FERNOVALE");
        EXPECT_EQ (ascii.classFlags, 0u);
        EXPECT_STREQ (ascii.subCategories, expected.subCategories);
        EXPECT_STREQ (ascii.vendor, "Vexro");
        EXPECT_STREQ (ascii.version, "1.0.0");
        EXPECT_STREQ (ascii.sdkVersion, "VST 3.7.12");

        PClassInfoW unicode {};
        ASSERT_EQ (factory3->getClassInfoUnicode (index, &unicode), kResultOk);
        EXPECT_EQ (hexOf (unicode.cid, sizeof unicode.cid), expectedClassId (expected.secondIdWord));
        EXPECT_EQ (unicode.cardinality, PClassInfo::kManyInstances);
        EXPECT_STREQ (unicode.category, expected.category);
        // The name, vendor and version fields are converted to UTF-8 for comparison; category and
        // subCategories are 8-bit text even in this struct.
        EXPECT_EQ (host::toUtf8 (unicode.name), "FERNOVALE");
        EXPECT_EQ (unicode.classFlags, 0u);
        EXPECT_STREQ (unicode.subCategories, expected.subCategories);
        EXPECT_EQ (host::toUtf8 (unicode.vendor), "Vexro");
        EXPECT_EQ (host::toUtf8 (unicode.version), "1.0.0");
        EXPECT_EQ (host::toUtf8 (unicode.sdkVersion), "VST 3.7.12");
    }
}

TEST (HostFactory, ComponentNamesItsController)
{
    host::PluginInstance instance;
    ASSERT_TRUE (instance.isComplete());

    TUID controllerId {};
    ASSERT_EQ (instance.component().getControllerClassId (controllerId), kResultOk);
    // This has to match the second entry of the table, the controller class.
    EXPECT_EQ (hexOf (controllerId, sizeof controllerId), expectedClassId ("1234ABCD"));
}

TEST (HostFactory, CompatibilityClassAnswersAnEmptyList)
{
    const auto compatibility = host::factory().createInstance<IPluginCompatibility> (
        host::classOfCategory ("Plugin Compatibility Class").ID());
    ASSERT_NE (compatibility, nullptr);

    const auto stream = owned (new host::HostMemoryStream());
    EXPECT_EQ (compatibility->getCompatibilityJSON (stream), kResultOk);

    const auto& json = stream->content();
    // The bytes written, read back as text, must be exactly the two characters of an empty list.
    EXPECT_EQ (std::string (json.begin(), json.end()), "[]");
}
