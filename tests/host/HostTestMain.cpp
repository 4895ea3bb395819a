#include "HostSummary.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace
{
// Loads the bundle once for the whole run and unloads it after the last test,
// when every instance has been released.
class PluginModuleEnvironment final : public ::testing::Environment
{
public:
    explicit PluginModuleEnvironment (std::string path) : bundlePath (std::move (path)) {}

    void SetUp() override
    {
        ASSERT_FALSE (bundlePath.empty()) << "usage: HostTests [gtest options] path/to/FERNOVALE.vst3";

        std::string error;
        ASSERT_TRUE (host::loadModule (bundlePath, error)) << error;

        host::printSummary (std::cout);
    }

    void TearDown() override
    {
        host::unloadModule();
    }

private:
    std::string bundlePath;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new PluginModuleEnvironment (argc > 1 ? argv[1] : ""));
    return RUN_ALL_TESTS();
}
