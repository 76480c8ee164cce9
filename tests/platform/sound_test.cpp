// The shutter clip and playing a clip once in the background.
#include <gtest/gtest.h>

#include <QTest>
#include <cstring>
#include <string>

#include "platform/sound/sound.h"

#include "common/test_support.h"

namespace {

std::vector<uint8_t> ShutterClip() {
    return testsupport::ReadBytes(std::string(PELMARO_SOURCE_DIR) + "/forms/shutter.wav");
}

// Reads four bytes in little-endian order without a bounds check, so the caller must know that at
// + 3 lies inside b. The top byte is cast to unsigned first: a byte of 0x80 or more shifted left
// by 24 does not fit a signed int.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

TEST(ShutterClip, IsAShortPcmWave) {
    const std::vector<uint8_t> clip = ShutterClip();
    // ASSERT ends the test on a short clip, because the reads below reach offset 43 unchecked.
    ASSERT_GE(clip.size(), 44u);
    EXPECT_EQ(std::memcmp(clip.data(), "RIFF", 4), 0);
    EXPECT_EQ(Le32(clip, 4), clip.size() - 8);
    EXPECT_EQ(std::memcmp(clip.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(Le16(clip, 20), 1);       // PCM
    EXPECT_EQ(Le16(clip, 22), 2);       // channels
    EXPECT_EQ(Le32(clip, 24), 44100u);  // samples per second
    EXPECT_EQ(Le16(clip, 34), 16);      // bits
    EXPECT_EQ(std::memcmp(clip.data() + 36, "data", 4), 0);
    // Two channels of 16 bits make 4 bytes per sample frame, or 176400 bytes per second, so data
    // of 17641 to 88199 bytes passes.
    const double seconds = Le32(clip, 40) / (44100.0 * 4);
    EXPECT_GT(seconds, 0.1);
    EXPECT_LT(seconds, 0.5);
}

TEST(Sound, TheClipPlaysToItsEnd) {
    EXPECT_TRUE(sound::PlayWaveToEnd(ShutterClip(), "fakesink sync=false", 5000));
}

TEST(Sound, BytesThatAreNoWaveAreSilence) {
    const std::vector<uint8_t> junk(1000, 0x55);
    EXPECT_FALSE(sound::PlayWaveToEnd(junk, "fakesink sync=false", 5000));
    EXPECT_FALSE(sound::PlayWaveToEnd({}, "", 5000));
}

// No audio device: the call returns at once, the worker ends by itself, nothing is said.
TEST(Sound, PlayingOnceWithoutAnAudioDeviceIsSilenceAndNoWait) {
    sound::SetAudioSinkForTesting("alsasink device=pelmaro-no-such-device");
    const int finished = sound::ClipsFinished();
    const int started = sound::ClipsStarted();
    sound::PlayWaveOnce(ShutterClip());
    // The start is counted by the time the call returns, the finish only later. Both are compared
    // with counts taken beforehand, so clips played earlier do not matter.
    EXPECT_EQ(sound::ClipsStarted(), started + 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sound::ClipsFinished() == finished + 1; }, 10000));
    sound::SetAudioSinkForTesting("");
}

}  // namespace
