// The shutter clip and playing a clip once in the background.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <cstdlib>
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

// A WAVE clip of `seconds` of silence (8 kHz, mono, 8 bits), long enough to be still playing
// when the program ends.
std::vector<uint8_t> SilentClip(int seconds) {
    const uint32_t data = 8000u * static_cast<uint32_t>(seconds);
    std::vector<uint8_t> clip;
    auto text = [&](const char* t) { clip.insert(clip.end(), t, t + 4); };
    auto le = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) clip.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    text("RIFF");
    le(36 + data, 4);
    text("WAVE");
    text("fmt ");
    le(16, 4);
    le(1, 2);     // PCM
    le(1, 2);     // mono
    le(8000, 4);  // samples per second
    le(8000, 4);  // bytes per second
    le(1, 2);     // block
    le(8, 2);     // bits
    text("data");
    le(data, 4);
    clip.insert(clip.end(), data, 0x80);
    return clip;
}

// After the sound's own exit step (registered later, so run earlier) no clip may still be
// playing: a worker left inside GStreamer while the process ends is what crashes it.
void ExpectNoClipAfterExit() {
    std::atexit([] {
        if (sound::ClipsFinished() != sound::ClipsStarted()) _exit(3);
    });
}

// Child bodies: a minute-long clip is started, and the program ends at once, or while it plays.
TEST(SoundAtExitChild, DISABLED_EndAtOnce) {
    ExpectNoClipAfterExit();
    sound::SetAudioSinkForTesting("fakesink sync=true");
    sound::PlayWaveOnce(SilentClip(60));
}

TEST(SoundAtExitChild, DISABLED_EndWhilePlaying) {
    ExpectNoClipAfterExit();
    sound::SetAudioSinkForTesting("fakesink sync=true");
    sound::PlayWaveOnce(SilentClip(60));
    QTest::qWait(500);
}

// The program ends normally (main returns) with a clip still starting or playing: the clip is
// cut short and the worker joined before exit takes the libraries down, so the exit code is 0,
// never a crash or an abort, and the minute-long clip does not hold the exit up.
TEST(Sound, EndingTheProgramCutsAClipShortAndExitsCleanly) {
    for (const char* body : {"DISABLED_EndAtOnce", "DISABLED_EndWhilePlaying"}) {
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--gtest_also_run_disabled_tests"),
                            QStringLiteral("--gtest_filter=SoundAtExitChild.%1").arg(body)});
        child.start();
        ASSERT_TRUE(child.waitForFinished(30000)) << body << " did not end";
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << body;
        EXPECT_EQ(child.exitCode(), 0) << body << "\n"
                                       << child.readAllStandardError().toStdString();
    }
}

// After StopSounds nothing plays any more.
TEST(Sound, NothingPlaysAfterTheSoundsWereStopped) {
    sound::StopSounds();
    EXPECT_FALSE(sound::PlayWaveToEnd(ShutterClip(), "fakesink sync=false", 5000));
    const int started = sound::ClipsStarted();
    sound::PlayWaveOnce(ShutterClip());
    EXPECT_EQ(sound::ClipsStarted(), started);
}

}  // namespace
