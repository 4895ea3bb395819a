#include "HostedPlugin.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

using namespace Steinberg;

// The view a host embeds: a fixed 480 x 300 window that the host may not resize.
TEST (HostEditorView, FixedSizeOf480By300)
{
    host::PluginInstance instance;
    ASSERT_TRUE (instance.isComplete());

    const auto view = owned (instance.controller().createView ("editor"));
    ASSERT_NE (view.get(), nullptr);
    EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);

    ViewRect size;
    ASSERT_EQ (view->getSize (&size), kResultTrue);
    EXPECT_EQ (size.left, 0);
    EXPECT_EQ (size.top, 0);
    EXPECT_EQ (size.getWidth(), 480);
    EXPECT_EQ (size.getHeight(), 300);
    EXPECT_EQ (view->canResize(), kResultFalse);
}
