/*
 * Drives the plug-in's embedded editor with synthetic mouse and key input and checks that the
 * controller reports each resulting change to the host as a gesture. EditorUser sends events
 * through host::HostUser and serves the editor between most of them, so the plug-in handles one
 * before the next arrives. Each EditorInput gives a parameter, its start value and the actions.
 * The test sets the start value, clears the recorder, acts, serves until the calls stop and then
 * checks the recorded calls.
 */
#include "HostEditRecorder.h"
#include "HostEmbeddedEditor.h"
#include "HostParameterIds.h"
#include "HostUser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

using namespace Steinberg;
using namespace std::chrono_literals;

namespace
{
// Where a user's input lands in the editor, at scale 1.
struct Spot
{
    int x, y;
};

constexpr Spot header { 240, 20 };
constexpr Spot warpKnob { 88, 174 }, stretchKnob { 240, 174 }, feedbackKnob { 392, 174 };
constexpr Spot warpTextBox { 88, 271 };

// A user at the embedded editor; between events the host serves the plug-in,
// as it does between the user's actions.
class EditorUser
{
public:
    explicit EditorUser (host::EmbeddedEditor& editorToUse)
        : editor (editorToUse), user (editorToUse.window().id()) {}

    bool isReady() const noexcept { return user.isReady(); }

    void moveTo (Spot spot)
    {
        user.moveTo (spot.x, spot.y);
        // Each serve gives the plug-in 10 ms to handle the event just sent.
        editor.serve (10ms);
    }

    void click (Spot spot)
    {
        moveTo (spot);
        user.press (host::HostUser::left);
        editor.serve (10ms);
        user.release (host::HostUser::left);
        editor.serve (10ms);
    }

    void dragUp (Spot from, int distance)
    {
        moveTo (from);
        user.press (host::HostUser::left);

        // The pointer moves in five steps of distance*step/5 pixels. With distance 50 from
        // warpKnob, y goes 164, 154, 144, 134, 124.
        for (int step = 1; step <= 5; ++step)
        {
            editor.serve (10ms);
            user.moveTo (from.x, from.y - distance * step / 5);
        }

        editor.serve (10ms);
        user.release (host::HostUser::left);
    }

    // Press and release go out with no serve between them; the test's serveUntilQuiet handles them
    // afterwards.
    void wheelUp (Spot spot)
    {
        moveTo (spot);
        user.press (host::HostUser::wheelUp);
        user.release (host::HostUser::wheelUp);
    }

    // Holding a key does not serve; alt-click relies on the serves inside click while the key is
    // held.
    void holdKey (const std::string& key) { user.pressKey (key); }
    void letGoOfKey (const std::string& key) { user.releaseKey (key); }

    void type (const std::string& key)
    {
        user.pressKey (key);
        editor.serve (10ms);
        user.releaseKey (key);
        editor.serve (10ms);
    }

private:
    host::EmbeddedEditor& editor;
    host::HostUser user;
};

// One kind of input, the parameter it should change and where that parameter starts.
struct EditorInput
{
    const char* name;
    Vst::ParamID parameter;
    Vst::ParamValue startValue;
    std::function<void (EditorUser&)> act;
};

// Each start value must differ from where the input leaves the parameter, because the test ends by
// checking that the value changed.
const EditorInput editorInputs[] = {
    { "drag", host::warpId, 0.25, [] (EditorUser& u) { u.dragUp (warpKnob, 50); } },
    { "wheel", host::stretchId, 0.5, [] (EditorUser& u) { u.wheelUp (stretchKnob); } },
    { "double-click", host::feedbackId, 0.9, [] (EditorUser& u)
      {
          u.click (feedbackKnob);
          u.click (feedbackKnob);
      } },
    { "alt-click", host::warpId, 0.9, [] (EditorUser& u)
      {
          u.holdKey ("Alt_L");
          u.click (warpKnob);
          u.letGoOfKey ("Alt_L");
      } },
    { "typed value", host::warpId, 0.25, [] (EditorUser& u)
      {
          u.click (warpTextBox);
          // Keys are named as HostUser's pressKey takes them, so the box gets "5", "0" and then
          // Return.
          for (const auto* key : { "5", "0", "Return" })
              u.type (key);
      } },
    { "up key after a click on the header", host::warpId, 0.25, [] (EditorUser& u)
      {
          u.click (header);
          u.type ("Up");
      } },
    { "arrow keys after a click on a knob", host::feedbackId, 0.5, [] (EditorUser& u)
      {
          u.click (feedbackKnob);
          for (const auto* key : { "Up", "Right", "Down", "Down", "Left" })
              u.type (key);
      } },
};

// Serves the plug-in until its calls to the host have stopped for a while.
void serveUntilQuiet (host::EmbeddedEditor& editor, const host::HostEditRecorder& recorder)
{
    // The three-second deadline ends the loop even if the plug-in never stops calling the host.
    const auto until = std::chrono::steady_clock::now() + 3s;
    size_t seen = 0;

    for (int quietRounds = 0; quietRounds < 5 && std::chrono::steady_clock::now() < until;)
    {
        editor.serve (20ms);
        // Counts consecutive 20 ms rounds without a new call; any new call resets the count, so
        // five quiet rounds mean about 100 ms of silence.
        quietRounds = recorder.calls().size() == seen ? quietRounds + 1 : 0;
        seen = recorder.calls().size();
    }
}
} // namespace

// Hosts record automation, undo steps and touch states from the gestures
// around the edits, and may drop an edit outside one. Whatever the input,
// the host hears beginEdit, performEdit... and endEdit of the parameter.
TEST (HostEditorInput, EveryEditIsInsideAHostGesture)
{
    host::EmbeddedEditor editor;
    ASSERT_NO_FATAL_FAILURE (editor.open());
    auto& controller = editor.instance().controller();

    // owned takes over the reference from new, so the recorder lives as long as this pointer.
    const auto recorder = owned (new host::HostEditRecorder());
    ASSERT_EQ (controller.setComponentHandler (recorder), kResultTrue);

    EditorUser user (editor);
    ASSERT_TRUE (user.isReady()) << "the X server offers no test extension";

    for (const auto& input : editorInputs)
    {
        SCOPED_TRACE (input.name);
        // The recorder is cleared only after the value is set and the editor served, so calls
        // caused by the host's own change are not counted.
        ASSERT_EQ (controller.setParamNormalized (input.parameter, input.startValue), kResultOk);
        editor.serve (20ms);
        recorder->clear();

        input.act (user);
        serveUntilQuiet (editor, *recorder);

        EXPECT_GT (recorder->numEdits(), 0) << "the input changed nothing";
        EXPECT_TRUE (host::everyEditInsideAGesture (recorder->calls()));

        // Every recorded call, begin and end included, must name the parameter that this input
        // targets.
        for (const auto& call : recorder->calls())
            EXPECT_EQ (call.id, input.parameter);

        EXPECT_NE (controller.getParamNormalized (input.parameter), input.startValue);
    }

    // The handler is detached before the recorder goes out of scope at the end of the test.
    controller.setComponentHandler (nullptr);
}
