/*
 * Runs the prepared processor on hand-made blocks and checks its output sample for sample against
 * what the settings imply. The checks cover the feedback gain, one echo added to the dry signal
 * before soft clipping, and clipping on every channel. They also cover denormal flushing confined
 * to the block, bypass that passes audio and leaves the echo in place, a ceiling under loud random
 * settings, and NaN parameter values that change nothing. Most tests use Warp 0 and Stretch 10 ms,
 * so the echo lands on a fixed sample.
 */
#include "ProcessorFixture.h"
#include "TestSignals.h"

#include "processor/SoftClipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <xmmintrin.h>

namespace
{
// At 44100 Hz a Stretch of 10 ms is exactly 441 samples.
constexpr int echoDelay = 441;

// A prepared processor with no modulation and a 10 ms delay, so each echo is an exact delayed
// copy; only the feedback is chosen.
struct PlainEchoProcessor : PreparedProcessor
{
    explicit PlainEchoProcessor (float feedbackPercent)
    {
        set ("WARP", 0.0f);
        set ("STRETCH", 10.0f);
        set ("FEEDBACK", feedbackPercent);
    }
};
} // namespace

TEST (BlockProcessing, FeedbackArrivesAsTheProductWithTheFloatHundredth)
{
    // The gain the processor is expected to form, percent times the float 0.01f. The assertions
    // after it make sure this value differs from 40/100, so the test can tell the two apart.
    const auto feedback = 40.0f * 0.01f;
    ASSERT_EQ (test::bitsOf (feedback), 0x3ECCCCCCu);
    ASSERT_NE (feedback, 40.0f / 100.0f);

    // Small enough that tanh passes its argument through unchanged, so the
    // second echo shows the product itself; chosen so the two gains differ.
    const auto amplitude = 0.0003f;
    ASSERT_NE (amplitude * feedback, amplitude * (40.0f / 100.0f));

    PlainEchoProcessor fixture (40.0f);
    // One sample longer than two delays, so the first echo at 441 and the second at 882 both fall
    // inside.
    juce::AudioBuffer<float> buffer (2, 2 * echoDelay + 1);
    buffer.clear();
    buffer.setSample (0, 0, amplitude);
    fixture.process (buffer);

    // The first echo is the impulse itself; only the second has passed through the feedback gain.
    EXPECT_EQ (buffer.getSample (0, echoDelay), amplitude);
    EXPECT_EQ (buffer.getSample (0, 2 * echoDelay), amplitude * feedback);
}

TEST (BlockProcessing, OutputIsInputPlusEchoThenSoftClipped)
{
    PlainEchoProcessor fixture (0.0f);
    juce::AudioBuffer<float> input (2, 2000);
    test::fillWithNoise (input, 0.8f, 21);
    juce::AudioBuffer<float> buffer (input);

    fixture.process (buffer);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 2000; ++i)
        {
            const auto dry = input.getSample (channel, i);
            const auto echo = i >= echoDelay ? input.getSample (channel, i - echoDelay) : 0.0f;
            // Exact equality also fixes the order: the dry sample plus the echo, then the clipper.
            // The echo is taken from the input 441 samples earlier, and is zero before that.
            ASSERT_EQ (buffer.getSample (channel, i), SoftClipper::apply (dry + echo)) << channel << " " << i;
        }
}

TEST (BlockProcessing, ClipperCoversChannelsTheEngineDoesNotTouch)
{
    PreparedProcessor fixture;
    // Only channel 2 carries signal. 0.5 must pass as it is, 1.5 must equal the clipper's own
    // result, and -3 must land on -0.99.
    juce::AudioBuffer<float> buffer (3, 3);
    buffer.clear();
    buffer.setSample (2, 0, 0.5f);
    buffer.setSample (2, 1, 1.5f);
    buffer.setSample (2, 2, -3.0f);

    fixture.process (buffer);

    EXPECT_EQ (buffer.getSample (2, 0), 0.5f);
    EXPECT_EQ (buffer.getSample (2, 1), SoftClipper::apply (1.5f));
    EXPECT_EQ (buffer.getSample (2, 2), -0.99f);
}

TEST (BlockProcessing, DenormalsAreFlushedOnlyDuringTheBlock)
{
    PlainEchoProcessor fixture (0.0f);
    const auto modeBefore = _mm_getcsr();

    // The masked mode bits must be clear before the block, so the final comparison shows the block
    // restored them rather than finding them already set.
    ASSERT_EQ (modeBefore & 0x8040u, 0u);

    juce::AudioBuffer<float> stereo (2, 1);
    stereo.clear();
    stereo.setSample (0, 0, std::numeric_limits<float>::denorm_min() * 1000.0f);
    fixture.process (stereo);

    // With denormals-are-zero the tiny input adds as zero.
    EXPECT_EQ (stereo.getSample (0, 0), 0.0f);
    EXPECT_EQ (_mm_getcsr(), modeBefore);
}

TEST (BlockProcessing, BypassPassesInputAndFreezesTheEngine)
{
    PlainEchoProcessor fixture (0.0f);

    juce::AudioBuffer<float> buffer (2, 100);
    buffer.clear();
    // An impulse at sample 0, with 100 samples processed, leaves its echo 341 samples into
    // whatever the engine processes next.
    buffer.setSample (0, 0, 0.5f);
    fixture.process (buffer);

    juce::AudioBuffer<float> bypassed (2, 1000);
    test::fillWithNoise (bypassed, 0.95f, 8);
    const juce::AudioBuffer<float> input (bypassed);
    fixture.processor.processBlockBypassed (bypassed, fixture.midi);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (bypassed.getSample (channel, i), input.getSample (channel, i));

    // The echo from before the bypass arrives where it would have without it.
    juce::AudioBuffer<float> resumed (2, 400);
    resumed.clear();
    fixture.process (resumed);
    // The 1000 bypassed samples did not advance the engine: the echo lands at 441 minus 100, and
    // the sample before it is still silent.
    EXPECT_EQ (resumed.getSample (0, echoDelay - 100), 0.5f);
    EXPECT_EQ (resumed.getSample (0, echoDelay - 101), 0.0f);
}

TEST (BlockProcessing, LoudRandomSettingsStayFiniteAndBelowTheCeiling)
{
    PreparedProcessor fixture (48000.0);
    juce::Random random (99);
    juce::AudioBuffer<float> buffer (2, 512);

    // Each of the 400 blocks takes new values: Warp up to 100, Stretch from 10 to 2000 ms and
    // Feedback up to 120 %. It also gets noise of amplitude 4, far past the ceiling, with a seed
    // per block.
    for (int block = 0; block < 400; ++block)
    {
        fixture.set ("WARP", random.nextFloat() * 100.0f);
        fixture.set ("STRETCH", 10.0f + random.nextFloat() * 1990.0f);
        fixture.set ("FEEDBACK", random.nextFloat() * 120.0f);
        test::fillWithNoise (buffer, 4.0f, block);
        fixture.process (buffer);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 512; ++i)
            {
                const auto y = buffer.getSample (channel, i);
                ASSERT_TRUE (std::isfinite (y));
                ASSERT_LE (std::abs (y), 0.99f);
            }
    }
}

// A host's NaN never enters a parameter: each keeps the value it had, also
// before the first block. So an instance that was sent NaN sounds exactly like
// one that was not.
TEST (BlockProcessing, ANonFiniteParameterValueKeepsTheLastFiniteOne)
{
    PlainEchoProcessor poisoned (40.0f), untouched (40.0f);
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    // While NaN is sent, the untouched instance keeps the values before it.
    const struct { float warp, stretchMs, feedback; bool nanSent; } steps[] = {
        { 0.0f, 10.0f, 40.0f, true },
        { 0.0f, 10.0f, 40.0f, false },
        { 0.0f, 10.0f, 40.0f, true },
        { 0.0f, 10.0f, 60.0f, false },
        { 0.0f, 10.0f, 60.0f, true },
        { 0.0f, 25.0f, 120.0f, false },
    };

    // Rows with nanSent repeat the values of the row before, or the constructor's values for the
    // first row. So the untouched instance stays where the poisoned one should have stayed.
    for (int step = 0; step < static_cast<int> (std::size (steps)); ++step)
    {
        SCOPED_TRACE (step);
        const auto& s = steps[step];
        untouched.set ("WARP", s.warp);
        untouched.set ("STRETCH", s.stretchMs);
        untouched.set ("FEEDBACK", s.feedback);

        for (const auto* identifier : { "WARP", "STRETCH", "FEEDBACK" })
        {
            if (s.nanSent)
            {
                poisoned.parameter (identifier).setValueNotifyingHost (nan);
                ASSERT_EQ (poisoned.processor.parameters.getRawParameterValue (identifier)->load(),
                           untouched.processor.parameters.getRawParameterValue (identifier)->load()) << identifier;
            }
            else
            {
                // Without NaN, the poisoned instance takes the untouched one's normalised value,
                // so both hold the same setting bit for bit.
                poisoned.parameter (identifier).setValueNotifyingHost (untouched.parameter (identifier).getValue());
            }
        }

        for (int block = 0; block < 10; ++block)
        {
            juce::AudioBuffer<float> a (2, 512);
            // Both instances get the same noise, seeded differently per step and block, and must
            // match bit for bit across all ten blocks.
            test::fillWithNoise (a, 0.9f, 100 * step + block);
            juce::AudioBuffer<float> b (a);
            poisoned.process (a);
            untouched.process (b);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (test::bitsOf (a.getSample (channel, i)), test::bitsOf (b.getSample (channel, i)))
                        << "block " << block << " channel " << channel << " sample " << i;
        }
    }
}
