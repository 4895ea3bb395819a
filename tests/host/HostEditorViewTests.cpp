#include "HostEmbeddedEditor.h"
#include "HostedPlugin.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

using namespace Steinberg;
using namespace std::chrono_literals;

namespace Steinberg
{
inline bool operator== (const ViewRect& a, const ViewRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline void PrintTo (const ViewRect& r, std::ostream* os)
{
    *os << r.getWidth() << " x " << r.getHeight() << " at " << r.left << ", " << r.top;
}
} // namespace Steinberg

namespace
{
using ScaleFactor = IPlugViewContentScaleSupport::ScaleFactor;
using Resizing = host::HostEditorWindow::Resizing;

ViewRect sizeOf (IPlugView& view)
{
    ViewRect size;
    EXPECT_EQ (view.getSize (&size), kResultTrue);
    return size;
}

// The editor's 480 x 300, scaled once and rounded to the nearest pixel.
ViewRect sizeAt (ScaleFactor factor)
{
    return { 0, 0, static_cast<int32> (std::lround (480.0 * factor)), static_cast<int32> (std::lround (300.0 * factor)) };
}

// Factors hosts send for common desktop scales and custom ones in whole
// percents, with sizes that round up, down and from a half.
const ScaleFactor commonFactors[] = { 1.04f, 1.1f, 1.13f, 1.2f, 1.25f, 1.333f, 1.375f, 1.4f, 1.5f, 1.6f,
                                      1.666f, 1.75f, 1.8f, 2.0f, 2.25f, 2.333f, 2.5f, 2.75f, 3.0f };

// Factors below 1 that a desktop set to a low resolution may send, down to
// the smallest one taken, with sizes that round up and down.
const ScaleFactor smallFactors[] = { 0.25f, 0.27f, 0.333f, 0.5f, 0.667f, 0.75f, 0.9f };

// Factors that no screen needs, among them those at which the editor would
// shrink to nothing, and values that are no scale at all.
const ScaleFactor refusedFactors[] = { 0.0f, -0.0f, -1.0f, -2.0f,
                                       1e-45f, 1e-30f, 1e-5f, 3e-5f, 0.001f, 0.1f, std::nextafter (0.25f, 0.0f),
                                       8.001f, 9.0f, 70.0f,
                                       std::numeric_limits<ScaleFactor>::max(),
                                       std::numeric_limits<ScaleFactor>::infinity(),
                                       -std::numeric_limits<ScaleFactor>::infinity(),
                                       std::numeric_limits<ScaleFactor>::quiet_NaN() };

// A view as a host holds it before attaching it to a window.
struct DetachedView
{
    DetachedView()
    {
        EXPECT_TRUE (instance.isComplete());
        view = owned (instance.controller().createView ("editor"));

        if (view != nullptr)
            scaleSupport = U::cast<IPlugViewContentScaleSupport> (view);
    }

    host::PluginInstance instance;
    IPtr<IPlugView> view;
    IPtr<IPlugViewContentScaleSupport> scaleSupport;
};
} // namespace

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

// Hosts often pass the scale before they attach the view and size their
// window from getSize in between, so the size follows the scale at once.
TEST (HostEditorView, SizeFollowsTheScaleBeforeAttaching)
{
    DetachedView detached;
    ASSERT_NE (detached.scaleSupport, nullptr);
    EXPECT_EQ (sizeOf (*detached.view), sizeAt (1.0f));

    for (const auto factor : { 2.0f, 1.25f, 1.333f, 1.0f, 8.0f, 1.75f, 0.25f })
    {
        SCOPED_TRACE (factor);
        EXPECT_EQ (detached.scaleSupport->setContentScaleFactor (factor), kResultTrue);
        EXPECT_EQ (sizeOf (*detached.view), sizeAt (factor));
    }
}

TEST (HostEditorView, RefusesScalesNoScreenNeedsBeforeAttaching)
{
    DetachedView detached;
    ASSERT_NE (detached.scaleSupport, nullptr);
    ASSERT_EQ (detached.scaleSupport->setContentScaleFactor (1.5f), kResultTrue);

    for (const auto factor : refusedFactors)
    {
        SCOPED_TRACE (factor);
        EXPECT_EQ (detached.scaleSupport->setContentScaleFactor (factor), kResultFalse);
        EXPECT_EQ (sizeOf (*detached.view), sizeAt (1.5f));
    }

    ASSERT_EQ (detached.scaleSupport->setContentScaleFactor (1.0f), kResultTrue);
    EXPECT_EQ (sizeOf (*detached.view), sizeAt (1.0f));
}

namespace
{
// The view in a real window, for hosts that resize their window within the
// view's request and for those that do it afterwards.
class EmbeddedEditorScale : public ::testing::TestWithParam<Resizing>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (embedded.open());
    }

    // What the view reports and what the host's window measures.
    void expectSize (ScaleFactor factor)
    {
        EXPECT_EQ (sizeOf (embedded.view()), sizeAt (factor));
        EXPECT_EQ (embedded.window().size(), sizeAt (factor));
    }

    host::EmbeddedEditor embedded { GetParam() };
};

// Pixels at known places of the fixed layout, scaled, that differ from the
// colour drawn there: for factors at which every edge falls on a pixel.
std::string misplacedPixels (const host::HostWindowPixels& pixels, ScaleFactor factor)
{
    constexpr std::uint32_t header = 0x5f8b86, background = 0x1a222e, textBox = 0x2b3643;

    if (pixels.width != sizeAt (factor).getWidth() || pixels.height != sizeAt (factor).getHeight())
        return "the window measures " + std::to_string (pixels.width) + " x " + std::to_string (pixels.height);

    const auto s = [factor] (int logical) { return static_cast<int> (std::lround (logical * factor)); };
    std::ostringstream wrong;
    int numWrong = 0;

    const auto expectArea = [&] (int x, int y, int w, int h, std::uint32_t colour)
    {
        for (int py = y; py < y + h; ++py)
            for (int px = x; px < x + w; ++px)
                if (pixels.at (px, py) != colour && ++numWrong <= 5)
                    wrong << "pixel " << px << ", " << py << " is " << std::hex << pixels.at (px, py) << ", not "
                          << colour << std::dec << "; ";
    };

    // The band, left and right of the header's labels, down to its last row.
    expectArea (0, 0, s (16), s (44), header);
    expectArea (s (464), 0, s (16), s (44), header);
    // The background from the band's edge down, left of the first column and below the knobs.
    expectArea (0, s (44), s (20), s (256), background);
    expectArea (0, s (280), s (480), s (20), background);

    // Each knob's text box: its outermost ring in the box's colour, the ring around it in the background's.
    for (const auto boxX : { 46, 198, 350 })
    {
        const auto x = s (boxX), y = s (262), w = s (84), h = s (18);
        expectArea (x, y, w, 1, textBox);
        expectArea (x, y + h - 1, w, 1, textBox);
        expectArea (x, y, 1, h, textBox);
        expectArea (x + w - 1, y, 1, h, textBox);
        expectArea (x - 1, y - 1, w + 2, 1, background);
        expectArea (x - 1, y + h, w + 2, 1, background);
        expectArea (x - 1, y, 1, h, background);
        expectArea (x + w, y, 1, h, background);
    }

    if (numWrong > 0)
        wrong << numWrong << " wrong in all";

    return wrong.str();
}
} // namespace

// Each factor gives the editor's size scaled and rounded once, whatever came
// before: round trips through another factor leave no pixel behind.
TEST_P (EmbeddedEditorScale, KeepsTheExactSizeAtEveryScale)
{
    expectSize (1.0f);

    for (int trip = 0; trip < 6; ++trip)
    {
        SCOPED_TRACE ("round trip " + std::to_string (trip));
        ASSERT_EQ (embedded.setScale (1.75f), kResultTrue);
        expectSize (1.75f);
        ASSERT_EQ (embedded.setScale (1.0f), kResultTrue);
        expectSize (1.0f);
    }

    const auto expectEachSize = [this] (const auto& factors)
    {
        for (const auto factor : factors)
        {
            SCOPED_TRACE (factor);
            ASSERT_EQ (embedded.setScale (factor), kResultTrue);
            expectSize (factor);
        }
    };

    expectEachSize (commonFactors);
    expectEachSize (smallFactors);
    expectEachSize (std::initializer_list<ScaleFactor> { 2.0f, 1.0f });
}

// A host that resizes after the request may first give the view a size it
// asked for at the scale before; the size it asks for now still gives the
// editor its own size, and every scale after that gives the exact size.
TEST_P (EmbeddedEditorScale, KeepsTheExactSizeWhenTheHostCatchesUpLate)
{
    const std::pair<ScaleFactor, ScaleFactor> scaleChanges[] = { { 1.75f, 1.333f }, { 2.0f, 1.13f }, { 1.75f, 0.27f },
                                                                  { 0.333f, 1.333f }, { 3.0f, 1.0f } };

    for (const auto& [earlier, later] : scaleChanges)
    {
        SCOPED_TRACE (std::to_string (earlier) + " then " + std::to_string (later));
        ASSERT_EQ (embedded.setScaleResizingLater (earlier), kResultTrue);
        ASSERT_EQ (embedded.setScale (later), kResultTrue);
        expectSize (later);
        ASSERT_EQ (embedded.setScale (1.0f), kResultTrue);
        expectSize (1.0f);
    }
}

// A refused factor changes nothing, and scale 1 afterwards gives the editor's
// own size: the host's window never fed a size back into the editor.
TEST_P (EmbeddedEditorScale, RefusesScalesNoScreenNeeds)
{
    for (const auto factor : refusedFactors)
    {
        SCOPED_TRACE (factor);
        ASSERT_EQ (embedded.setScale (1.5f), kResultTrue);
        EXPECT_EQ (embedded.setScale (factor), kResultFalse);
        expectSize (1.5f);
        ASSERT_EQ (embedded.setScale (1.0f), kResultTrue);
        expectSize (1.0f);
    }

    // The smallest and largest scales taken, and back to 1.
    for (const auto factor : { 0.25f, 8.0f, 1.0f })
    {
        SCOPED_TRACE (factor);
        ASSERT_EQ (embedded.setScale (factor), kResultTrue);
        expectSize (factor);
    }
}

// At factors 2 and 1.5 every edge of the fixed layout falls on a pixel: the
// header band, the background and the knobs' text boxes stand exactly at
// their places scaled, without a blended row or column at their edges, also
// after factors whose rounding could have moved them.
TEST_P (EmbeddedEditorScale, DrawsSharpAndInPlace)
{
    for (const auto factor : commonFactors)
        ASSERT_EQ (embedded.setScale (factor), kResultTrue);

    for (const auto factor : { 2.0f, 1.5f })
    {
        SCOPED_TRACE (factor);
        ASSERT_EQ (embedded.setScale (factor), kResultTrue);

        const auto pixels = embedded.pixelsOnceShowing ([factor] (const auto& p) { return misplacedPixels (p, factor).empty(); },
                                                        5s);
        EXPECT_EQ (misplacedPixels (pixels, factor), "");
    }
}

INSTANTIATE_TEST_SUITE_P (HostResizing, EmbeddedEditorScale,
                          ::testing::Values (Resizing::withinRequest, Resizing::withinRequestAsChecked,
                                             Resizing::afterRequest, Resizing::afterEachRequest),
                          [] (const auto& info)
                          {
                              switch (info.param)
                              {
                                  case Resizing::withinRequest: return "WithinRequest";
                                  case Resizing::withinRequestAsChecked: return "WithinRequestAsChecked";
                                  case Resizing::afterRequest: return "AfterRequest";
                                  case Resizing::afterEachRequest: return "AfterEachRequest";
                              }

                              return "";
                          });
