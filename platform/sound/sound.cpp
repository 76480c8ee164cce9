#include "platform/sound/sound.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace sound {
namespace {

// A worker playing one clip; `done` is set as its last step, after which it only returns.
struct Worker {
    std::thread thread;
    std::atomic<bool> done{false};
};

std::mutex gMutex;
std::string gSink;                   // guarded by gMutex
std::list<Worker> gWorkers;          // guarded by gMutex
std::vector<GstBus*> gWaitingBuses;  // guarded by gMutex: buses of clips being played
bool gStopping = false;              // guarded by gMutex: StopSounds ran, nothing new starts
std::atomic<int> gStarted{0};
std::atomic<int> gFinished{0};

constexpr const char* kStopMessage = "pelmaro-stop";

bool StartGStreamer() {
    static const bool ok = gst_init_check(nullptr, nullptr, nullptr);
    return ok;
}

// Joins the workers that have ended; the caller holds gMutex.
void JoinEndedWorkers() {
    for (auto it = gWorkers.begin(); it != gWorkers.end();) {
        if (it->done.load()) {
            it->thread.join();
            it = gWorkers.erase(it);
        } else {
            ++it;
        }
    }
}

// The bus of a clip about to be waited for, so that StopSounds can wake it; false when the
// program is stopping its sounds (the clip is then not played).
bool RegisterBus(GstBus* bus) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gStopping) return false;
    gWaitingBuses.push_back(bus);
    return true;
}

void UnregisterBus(GstBus* bus) {
    std::lock_guard<std::mutex> lock(gMutex);
    gWaitingBuses.erase(std::remove(gWaitingBuses.begin(), gWaitingBuses.end(), bus),
                        gWaitingBuses.end());
}

}  // namespace

bool PlayWaveToEnd(const std::vector<uint8_t>& wave, const std::string& sink, int timeoutMs) {
    if (wave.empty() || !StartGStreamer()) return false;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gStopping) return false;
    }
    const std::string description =
        "appsrc name=clip format=bytes ! wavparse ! audioconvert ! audioresample ! " +
        (sink.empty() ? std::string("autoaudiosink") : sink);
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (error) g_error_free(error);
    if (!pipeline) return false;

    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "clip");
    GstBus* bus = gst_element_get_bus(pipeline);
    bool reachedEnd = false;
    if (src && RegisterBus(bus)) {
        if (gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
            GstBuffer* buffer = gst_buffer_new_memdup(wave.data(), wave.size());
            gst_app_src_push_buffer(GST_APP_SRC(src), buffer);  // takes the buffer
            gst_app_src_end_of_stream(GST_APP_SRC(src));
            // The end of the clip, an error, or StopSounds' message.
            GstMessage* msg = gst_bus_timed_pop_filtered(
                bus, static_cast<GstClockTime>(timeoutMs) * GST_MSECOND,
                static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR |
                                            GST_MESSAGE_APPLICATION));
            if (msg) {
                reachedEnd = GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
                gst_message_unref(msg);
            }
        }
        UnregisterBus(bus);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    if (src) gst_object_unref(src);
    gst_object_unref(pipeline);
    return reachedEnd;
}

void PlayWaveOnce(const std::vector<uint8_t>& wave) {
    // Exit stops and joins the workers while the libraries they use are still there.
    static const bool stopsAtExit = std::atexit(StopSounds) == 0;
    (void)stopsAtExit;
    std::lock_guard<std::mutex> lock(gMutex);
    JoinEndedWorkers();
    if (gStopping || gWorkers.size() >= static_cast<size_t>(kMaxOverlappingClips)) return;
    const std::string sink = gSink;
    Worker& worker = gWorkers.emplace_back();
    gStarted.fetch_add(1);
    try {
        worker.thread = std::thread([wave, sink, &worker] {
            PlayWaveToEnd(wave, sink, 5000);
            gFinished.fetch_add(1);
            worker.done.store(true);
        });
    } catch (const std::system_error&) {  // no thread to be had: silence
        gWorkers.pop_back();
        gStarted.fetch_sub(1);
    }
}

void StopSounds() {
    std::list<Worker> workers;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gStopping = true;
        for (GstBus* bus : gWaitingBuses) {
            gst_bus_post(
                bus, gst_message_new_application(nullptr, gst_structure_new_empty(kStopMessage)));
        }
        workers.swap(gWorkers);
    }
    // A worker still starting GStreamer or building its pipeline finds gStopping set when it
    // is done with that and ends without playing.
    for (Worker& worker : workers) worker.thread.join();
}

void SetAudioSinkForTesting(const std::string& sink) {
    std::lock_guard<std::mutex> lock(gMutex);
    gSink = sink;
}

int ClipsStarted() { return gStarted.load(); }
int ClipsFinished() { return gFinished.load(); }

}  // namespace sound
