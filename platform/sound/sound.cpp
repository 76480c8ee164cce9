/*
 * Plays WAVE bytes from memory through a GStreamer pipeline, either waiting for the end or on a
 * detached thread. PlayWaveOnce takes a slot and a copy of the sink name under gMutex; its thread
 * then runs PlayWaveToEnd and gives the slot back. gPlaying serves both the limit on overlapping
 * clips and the short wait at process exit.
 */
#include "platform/sound/sound.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace sound {
namespace {

std::mutex gMutex;
std::condition_variable gIdle;
std::string gSink;  // guarded by gMutex
int gPlaying = 0;   // guarded by gMutex
std::atomic<int> gStarted{0};
std::atomic<int> gFinished{0};

bool StartGStreamer() {
    // The static runs the initialisation once, even when several clip threads arrive together, and
    // keeps a failure for later calls too.
    static const bool ok = [] {
        const bool started = gst_init_check(nullptr, nullptr, nullptr);
        // A clip still playing at exit is given a moment to end before the library goes.
        std::atexit([] {
            std::unique_lock<std::mutex> lock(gMutex);
            gIdle.wait_for(lock, std::chrono::seconds(1), [] { return gPlaying == 0; });
        });
        return started;
    }();
    return ok;
}

}  // namespace

bool PlayWaveToEnd(const std::vector<uint8_t>& wave, const std::string& sink, int timeoutMs) {
    if (wave.empty() || !StartGStreamer()) return false;
    const std::string description =
        "appsrc name=clip format=bytes ! wavparse ! audioconvert ! audioresample ! " +
        (sink.empty() ? std::string("autoaudiosink") : sink);
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    // gst_parse_launch can set an error and still return a pipeline, so the error is freed by
    // itself and only a null pipeline ends the call.
    if (error) g_error_free(error);
    if (!pipeline) return false;

    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "clip");
    bool reachedEnd = false;
    if (src && gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        GstBuffer* buffer = gst_buffer_new_memdup(wave.data(), wave.size());
        gst_app_src_push_buffer(GST_APP_SRC(src), buffer);  // takes the buffer
        // The whole clip is one buffer; without this end mark no EOS would come and the wait would
        // run to its timeout.
        gst_app_src_end_of_stream(GST_APP_SRC(src));
        GstBus* bus = gst_element_get_bus(pipeline);
        GstMessage* msg = gst_bus_timed_pop_filtered(
            bus, static_cast<GstClockTime>(timeoutMs) * GST_MSECOND,
            static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (msg) {
            reachedEnd = GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
            gst_message_unref(msg);
        }
        gst_object_unref(bus);
    }
    // An element must be back in the NULL state before its last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    if (src) gst_object_unref(src);
    gst_object_unref(pipeline);
    return reachedEnd;
}

void PlayWaveOnce(const std::vector<uint8_t>& wave) {
    std::string sink;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // Test and increment share one lock, so two callers cannot both take the last slot.
        if (gPlaying >= kMaxOverlappingClips) return;
        ++gPlaying;
        sink = gSink;
    }
    gStarted.fetch_add(1);
    std::thread([wave, sink] {
        PlayWaveToEnd(wave, sink, 5000);
        // Counted before the slot is freed, so whoever sees gPlaying at 0 finds this clip counted.
        gFinished.fetch_add(1);
        std::lock_guard<std::mutex> lock(gMutex);
        --gPlaying;
        gIdle.notify_all();
    }).detach();
}

void SetAudioSinkForTesting(const std::string& sink) {
    std::lock_guard<std::mutex> lock(gMutex);
    gSink = sink;
}

int ClipsStarted() { return gStarted.load(); }
int ClipsFinished() { return gFinished.load(); }

}  // namespace sound
