// Sound: a WAVE clip played once, in the background.
//
// PlayWaveOnce returns at once; the clip plays on a worker thread of its own through
// GStreamer (appsrc ! wavparse ! audioconvert ! audioresample ! the audio sink) and the thread
// ends with the clip. No audio device, no sound server or a clip that does not decode means
// silence: never a message, never a wait for the caller. A few clips may overlap (a quick run
// of shots); beyond kMaxOverlappingClips a new one is dropped.
//
// At exit (or StopSounds) the clips still playing are cut short and the workers joined, so
// none is left inside GStreamer while the process takes its libraries down. A worker that is
// still loading GStreamer's plugins is waited for until it has done that (it then plays
// nothing).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sound {

inline constexpr int kMaxOverlappingClips = 4;

/// Starts playing the clip once without waiting for it.
void PlayWaveOnce(const std::vector<uint8_t>& wave);

/// Cuts short every clip playing, waits for the workers to end, and plays nothing from then
/// on. Registered to run at exit by the first PlayWaveOnce.
void StopSounds();

/// Plays the clip to its end through the sink element described by `sink` (empty: the
/// system's audio sink), waiting at most timeoutMs; true when the clip reached its end. The
/// worker's own routine; after StopSounds it plays nothing and returns false at once.
bool PlayWaveToEnd(const std::vector<uint8_t>& wave, const std::string& sink, int timeoutMs);

/// For tests: the sink PlayWaveOnce uses ("" puts the system's back), and how many clips it
/// has started and finished (played or not) since the program began.
void SetAudioSinkForTesting(const std::string& sink);
int ClipsStarted();
int ClipsFinished();

}  // namespace sound
