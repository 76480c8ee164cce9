// The GStreamer backend: devices from the device monitor, one pipeline per connection ending
// in an appsink that keeps the newest frame.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/colorbalance.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/capture/capture.h"
#include "platform/capture/v4l2_controls.h"

namespace capture {
namespace {

// Lists cameras through a device monitor, or one source named by an environment variable, and
// plays the chosen one through a caps filter, a decoder and a converter into an appsink. Connect
// takes an index into the list that Descriptions built last, so that order decides which device
// opens. A GStreamer streaming thread stores the newest sample under a mutex; callers fetch it as
// an image that points into the sample's own memory. Errors and stream ends are noticed when a
// caller polls the pipeline's bus, and a failed pipeline stays failed until Disconnect clears it.
constexpr const char* kSourceVariable = "PELMARO_CAMERA_SOURCE";
// How long a connection may take to start and to deliver its first frame.
constexpr GstClockTime kStartTimeout = 5 * GST_SECOND;
// Counted from the moment the pipeline has started, so it adds to kStartTimeout: a slow source can
// hold Connect for up to about 9 s.
constexpr int64_t kFirstFrameTimeoutNs = 4'000'000'000;

bool EnsureGst() {
    // The static runs the initialisation once and keeps its result, so a failed first attempt is
    // reported to later callers too. gst_init_check returns false on failure where gst_init would
    // end the process.
    static const bool ok = gst_init_check(nullptr, nullptr, nullptr);
    return ok;
}

// An unset variable and an empty one give the same empty string, which Descriptions takes as "ask
// the device monitor".
std::string ConfiguredSource() {
    const char* v = std::getenv(kSourceVariable);
    return v ? std::string(v) : std::string();
}

std::string StringProperty(GstStructure* s, const char* key) {
    // The string belongs to the structure, so the result is a copy that stays valid after the
    // caller frees the structure. A null structure or a missing key gives an empty string.
    const gchar* v = s ? gst_structure_get_string(s, key) : nullptr;
    return v ? std::string(v) : std::string();
}

// One listed device.
struct Listed {
    std::string description;
    std::string node;  // V4L2 device node, when known
    // Holds one reference, dropped by hand where an entry leaves the list; null for the configured
    // source. Copying a Listed adds no reference, so sorting the list leaves the counts right.
    GstDevice* device = nullptr;
};

// Sizes offered where a device gives a range instead of a list.
const int kCommonSizes[][2] = {{320, 240}, {640, 480}, {800, 600}, {1280, 720}, {1920, 1080}};

void AddFormat(std::vector<VideoFormat>& out, const VideoFormat& f) {
    // Keeps the order of first appearance, which is the order a user sees in the format list.
    if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
}

// Each fraction a framerate field allows (lists expanded, a range giving its common rates).
std::vector<std::pair<int, int>> RatesOf(const GValue* v) {
    std::vector<std::pair<int, int>> rates;
    // 0/0 stands for "no rate known". The result is never empty, because FormatsOf multiplies
    // sizes by rates and an empty list would lose the sizes as well.
    if (!v) return {{0, 0}};
    if (GST_VALUE_HOLDS_FRACTION(v)) {
        rates.emplace_back(gst_value_get_fraction_numerator(v),
                           gst_value_get_fraction_denominator(v));
    } else if (GST_VALUE_HOLDS_LIST(v)) {
        for (guint i = 0; i < gst_value_list_get_size(v); ++i) {
            const GValue* e = gst_value_list_get_value(v, i);
            if (GST_VALUE_HOLDS_FRACTION(e)) {
                rates.emplace_back(gst_value_get_fraction_numerator(e),
                                   gst_value_get_fraction_denominator(e));
            }
        }
    } else if (GST_VALUE_HOLDS_FRACTION_RANGE(v)) {
        const GValue* lo = gst_value_get_fraction_range_min(v);
        const GValue* hi = gst_value_get_fraction_range_max(v);
        // Only whole rates inside the range are kept, both ends included: 5/1 to 25/1 gives 25 and
        // 15, while 50/1 to 60/1 gives none and falls back to 0/0 below.
        for (int fps : {30, 25, 15}) {
            GValue f = G_VALUE_INIT;
            g_value_init(&f, GST_TYPE_FRACTION);
            gst_value_set_fraction(&f, fps, 1);
            if (gst_value_compare(&f, lo) != GST_VALUE_LESS_THAN &&
                gst_value_compare(&f, hi) != GST_VALUE_GREATER_THAN) {
                rates.emplace_back(fps, 1);
            }
            g_value_unset(&f);
        }
    }
    if (rates.empty()) rates.emplace_back(0, 0);
    return rates;
}

// Lists the values one dimension allows; `which` picks the column of kCommonSizes used for a
// range, 0 for widths and 1 for heights. A missing field or another type gives an empty list, and
// then FormatsOf finds no size for that structure.
std::vector<int> IntsOf(const GValue* v, int which) {
    std::vector<int> out;
    if (!v) return out;
    if (G_VALUE_HOLDS_INT(v)) {
        out.push_back(g_value_get_int(v));
    } else if (GST_VALUE_HOLDS_LIST(v)) {
        for (guint i = 0; i < gst_value_list_get_size(v); ++i) {
            const GValue* e = gst_value_list_get_value(v, i);
            if (G_VALUE_HOLDS_INT(e)) out.push_back(g_value_get_int(e));
        }
    } else if (GST_VALUE_HOLDS_INT_RANGE(v)) {
        const int lo = gst_value_get_int_range_min(v);
        const int hi = gst_value_get_int_range_max(v);
        for (const auto& s : kCommonSizes) {
            if (s[which] >= lo && s[which] <= hi) out.push_back(s[which]);
        }
    }
    return out;
}

// The formats a caps set offers: raw formats (first few pixel formats) and MJPEG, sizes and
// rates; at most 64.
std::vector<VideoFormat> FormatsOf(GstCaps* caps) {
    std::vector<VideoFormat> out;
    if (!caps) return out;
    // The limit is tested here to stop early and again before each insertion, since one structure
    // can add many combinations. Structures listed first win when there are more than 64.
    for (guint i = 0; i < gst_caps_get_size(caps) && out.size() < 64; ++i) {
        GstStructure* s = gst_caps_get_structure(caps, i);
        const std::string media = gst_structure_get_name(s);
        if (media != "video/x-raw" && media != "image/jpeg") continue;
        std::vector<std::string> pixels;
        const GValue* fmt = gst_structure_get_value(s, "format");
        if (fmt && G_VALUE_HOLDS_STRING(fmt)) {
            pixels.emplace_back(g_value_get_string(fmt));
        } else if (fmt && GST_VALUE_HOLDS_LIST(fmt)) {
            // Two pixel formats at most, so that a device with a long list of them does not use up
            // the 64 places with the same sizes over and over.
            for (guint k = 0; k < gst_value_list_get_size(fmt) && pixels.size() < 2; ++k) {
                const GValue* e = gst_value_list_get_value(fmt, k);
                if (G_VALUE_HOLDS_STRING(e)) pixels.emplace_back(g_value_get_string(e));
            }
        }
        // One empty entry keeps the loop over pixel formats running once for a structure that
        // names none, as JPEG structures usually do.
        if (pixels.empty()) pixels.emplace_back();
        const GValue* wv = gst_structure_get_value(s, "width");
        const GValue* hv = gst_structure_get_value(s, "height");
        std::vector<std::pair<int, int>> sizes;
        // When both dimensions are ranges, whole pairs are tested, so only common shapes come out:
        // 320..1280 by 240..720 gives 320x240, 640x480, 800x600 and 1280x720, not 320x720.
        if (wv && hv && GST_VALUE_HOLDS_INT_RANGE(wv) && GST_VALUE_HOLDS_INT_RANGE(hv)) {
            for (const auto& c : kCommonSizes) {
                if (c[0] >= gst_value_get_int_range_min(wv) &&
                    c[0] <= gst_value_get_int_range_max(wv) &&
                    c[1] >= gst_value_get_int_range_min(hv) &&
                    c[1] <= gst_value_get_int_range_max(hv)) {
                    sizes.emplace_back(c[0], c[1]);
                }
            }
        } else {
            const std::vector<int> widths = IntsOf(wv, 0);
            const std::vector<int> heights = IntsOf(hv, 1);
            for (size_t wi = 0; wi < widths.size(); ++wi) {
                for (size_t hi = 0; hi < heights.size(); ++hi) {
                    // Two lists are read as parallel: widths {640, 1280} with heights {480, 720}
                    // give 640x480 and 1280x720, not four sizes. When one side has a single value,
                    // it is combined with each value of the other.
                    if (widths.size() > 1 && heights.size() > 1 && wi != hi) continue;
                    sizes.emplace_back(widths[wi], heights[hi]);
                }
            }
        }
        const auto rates = RatesOf(gst_structure_get_value(s, "framerate"));
        for (const std::string& px : pixels) {
            for (const auto& size : sizes) {
                for (const auto& r : rates) {
                    VideoFormat f;
                    f.media = media;
                    f.pixelFormat = media == "image/jpeg" ? std::string() : px;
                    f.width = size.first;
                    f.height = size.second;
                    f.fpsNum = r.first;
                    f.fpsDen = r.second;
                    if (out.size() < 64) AddFormat(out, f);
                }
            }
        }
    }
    return out;
}

std::optional<VideoFormat> FixedFormatOf(GstCaps* caps) {
    // Reads the first structure only, which is enough for negotiated caps, as those hold exactly
    // one. The getters leave a field of `f` untouched when the structure lacks it.
    if (!caps || gst_caps_get_size(caps) == 0) return std::nullopt;
    GstStructure* s = gst_caps_get_structure(caps, 0);
    VideoFormat f;
    f.media = gst_structure_get_name(s);
    if (f.media != "image/jpeg") f.pixelFormat = StringProperty(s, "format");
    gst_structure_get_int(s, "width", &f.width);
    gst_structure_get_int(s, "height", &f.height);
    gst_structure_get_fraction(s, "framerate", &f.fpsNum, &f.fpsDen);
    return f;
}

// Keeps a sample and its mapped buffer alive as long as a QImage shows it.
struct MappedSample {
    GstSample* sample = nullptr;
    GstBuffer* buffer = nullptr;
    GstMapInfo map{};
};

void ReleaseMapped(void* p) {
    auto* m = static_cast<MappedSample*>(p);
    // The order matters: the sample's reference is what keeps the buffer alive, so unmapping has
    // to come before the unref.
    gst_buffer_unmap(m->buffer, &m->map);
    gst_sample_unref(m->sample);
    delete m;
}

class GstBackend : public Backend {
public:
    ~GstBackend() override {
        // Stops the streaming thread first, so that OnNewSample cannot run on an object whose
        // mutex and sample are being destroyed.
        Disconnect();
        ClearListing();
    }

    std::vector<std::string> Descriptions() override {
        // Each call rebuilds the list from nothing, so an index from an earlier listing may mean
        // another device afterwards. A running connection is not touched, because the pipeline
        // holds its own camera element.
        ClearListing();
        std::vector<std::string> out;
        if (!EnsureGst()) return out;
        const std::string configured = ConfiguredSource();
        // A configured source replaces the real devices and becomes the only entry. Its null
        // device is what later tells Connect to build the source from text.
        if (!configured.empty()) {
            listing_.push_back(Listed{"PELMARO_CAMERA_SOURCE: " + configured, {}, nullptr});
            out.push_back(listing_.back().description);
            return out;
        }
        GstDeviceMonitor* monitor = gst_device_monitor_new();
        gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
        if (gst_device_monitor_start(monitor)) {
            GList* devices = gst_device_monitor_get_devices(monitor);
            for (GList* l = devices; l; l = l->next) {
                auto* dev = GST_DEVICE(l->data);
                gchar* name = gst_device_get_display_name(dev);
                GstStructure* props = gst_device_get_properties(dev);
                std::string node = StringProperty(props, "api.v4l2.path");
                // Providers name the device node under different keys. Without either key the node
                // stays empty, and such a device is never treated as a duplicate.
                if (node.empty()) node = StringProperty(props, "device.path");
                const std::string api = StringProperty(props, "device.api");
                if (props) gst_structure_free(props);
                // One entry per camera: the V4L2 provider's, when another provider (PipeWire)
                // lists the same node again.
                const bool listed =
                    !node.empty() && std::any_of(listing_.begin(), listing_.end(),
                                                 [&](const Listed& d) { return d.node == node; });
                // If PipeWire reports /dev/video0 first, the V4L2 entry for that node replaces it;
                // if V4L2 came first, the PipeWire entry is skipped.
                if (!listed || api == "v4l2") {
                    if (listed) {
                        auto same = std::find_if(listing_.begin(), listing_.end(),
                                                 [&](const Listed& d) { return d.node == node; });
                        gst_object_unref(same->device);
                        listing_.erase(same);
                    }
                    // Takes a reference of its own, because the monitor's list gives up its
                    // references when it is freed below.
                    listing_.push_back(
                        Listed{name ? name : "", node, GST_DEVICE(gst_object_ref(dev))});
                }
                g_free(name);
            }
            g_list_free_full(devices, gst_object_unref);
            gst_device_monitor_stop(monitor);
        }
        gst_object_unref(monitor);
        // Sorting makes the numbering independent of the order in which providers answer. Nodes
        // compare as text, so /dev/video10 comes before /dev/video2, and devices without a node
        // come first.
        std::stable_sort(listing_.begin(), listing_.end(), [](const Listed& a, const Listed& b) {
            return a.node != b.node ? a.node < b.node : a.description < b.description;
        });
        // Unreferencing without a null test works here because the configured source, the only
        // entry without a device, has already returned above.
        while (listing_.size() > static_cast<size_t>(kMaxDevices)) {
            gst_object_unref(listing_.back().device);
            listing_.pop_back();
        }
        // A nameless device still needs some text, since VideoDevice::DriverCount counts only
        // descriptions that are not empty.
        for (const Listed& d : listing_)
            out.push_back(d.description.empty() ? "Camera" : d.description);
        return out;
    }

    bool Connect(int index, const std::optional<VideoFormat>& format) override {
        Disconnect();
        if (!EnsureGst()) return false;
        // Scans only when there is no list yet; a fresh scan on each connection could renumber the
        // devices under the caller's index.
        if (listing_.empty()) Descriptions();
        if (index < 0 || index >= static_cast<int>(listing_.size())) return false;
        const Listed& entry = listing_[index];

        // Whatever the source gives is decoded (MJPEG) and converted to 32-bit pixels.
        const std::string tail =
            "capsfilter name=fmt ! decodebin ! videoconvert ! video/x-raw,format=BGRx ! "
            "appsink name=sink max-buffers=1 drop=true";
        // A listed camera is added as an element later, so the text starts at the caps filter. A
        // configured "videotestsrc" gives "videotestsrc ! capsfilter name=fmt ! decodebin ! …",
        // already linked.
        const std::string description = entry.device ? tail : ConfiguredSource() + " ! " + tail;
        GError* error = nullptr;
        pipeline_ = gst_parse_launch(description.c_str(), &error);
        const bool parsed = error == nullptr;  // a missing element is an error, not a camera
        if (error) g_clear_error(&error);
        // gst_parse_launch can return a partly built pipeline together with an error, so both are
        // tested, and Disconnect releases whatever was made.
        if (!parsed || !pipeline_ || !GST_IS_PIPELINE(pipeline_)) {
            Disconnect();
            return false;
        }
        // This is the caps filter between camera and decoder, not the camera itself: its caps
        // choose the device format, and its sink pad shows the format in use. The lookup returns a
        // reference that Disconnect drops.
        source_ = gst_bin_get_by_name(GST_BIN(pipeline_), "fmt");
        if (!source_) {
            Disconnect();
            return false;
        }
        if (entry.device) {
            GstElement* camera = gst_device_create_element(entry.device, nullptr);
            if (!camera || !gst_bin_add(GST_BIN(pipeline_), camera) ||
                !gst_element_link(camera, source_)) {
                Disconnect();
                return false;
            }
        }
        // Has to happen before the state change below, because the format is negotiated while the
        // pipeline starts. Without a format the filter lets anything through, and the elements
        // settle it themselves.
        if (format) {
            GstCaps* caps = gst_caps_from_string(CapsOf(*format).c_str());
            g_object_set(source_, "caps", caps, nullptr);
            gst_caps_unref(caps);
        }
        sink_ = gst_bin_get_by_name(GST_BIN(pipeline_), "sink");
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = &GstBackend::OnNewSample;
        // Installed before the pipeline starts so that the first sample is not missed. The appsink
        // keeps the bare `this`, which is why the pipeline must be stopped before the object goes.
        gst_app_sink_set_callbacks(GST_APP_SINK(sink_), &callbacks, this, nullptr);
        node_ = entry.node;
        // A device can state its formats before it runs; a configured source is asked at the end
        // of Connect, once its pad has a negotiated format.
        if (entry.device) {
            GstCaps* caps = gst_device_get_caps(entry.device);
            formats_ = FormatsOf(caps);
            if (caps) gst_caps_unref(caps);
        }

        // A live source (a camera) is shown as soon as a frame arrives; a still picture or a
        // test source is paced by the clock.
        const GstStateChangeReturn paused = gst_element_set_state(pipeline_, GST_STATE_PAUSED);
        // NO_PREROLL is how GStreamer marks a live source. The property is set between PAUSED and
        // PLAYING, as the kind of source is known only after the first step.
        g_object_set(sink_, "sync", paused == GST_STATE_CHANGE_NO_PREROLL ? FALSE : TRUE, nullptr);
        if (paused == GST_STATE_CHANGE_FAILURE ||
            gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE ||
            gst_element_get_state(pipeline_, nullptr, nullptr, kStartTimeout) ==
                GST_STATE_CHANGE_FAILURE) {
            Disconnect();
            return false;
        }
        // The first frame, or the error that stops it.
        const int64_t until = MonotonicNs() + kFirstFrameTimeoutNs;
        // Polls every 2 ms and holds the lock only for the test, so OnNewSample can store its
        // sample. If neither frame nor error comes within the 4 s, the connection still counts as
        // made and frames may follow later.
        while (MonotonicNs() < until) {
            if (!PollBus()) {
                Disconnect();
                return false;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (latest_) break;
            }
            g_usleep(2000);
        }
        if (!entry.device) formats_ = SourceFormats();
        return true;
    }

    void Disconnect() override {
        // Going to NULL stops the streaming thread, so no callback touches the fields cleared
        // below. It is done without the lock: OnNewSample takes the same mutex, and waiting for it
        // while holding the lock would deadlock.
        if (pipeline_) {
            gst_element_set_state(pipeline_, GST_STATE_NULL);
        }
        // Every pointer is tested, because Connect calls this from each of its failure paths with
        // the pipeline only partly built. The device list is left alone, so its indexes stay
        // valid.
        if (sink_) gst_object_unref(sink_);
        if (source_) gst_object_unref(source_);
        if (pipeline_) gst_object_unref(pipeline_);
        sink_ = nullptr;
        pipeline_ = nullptr;
        source_ = nullptr;
        failed_ = false;
        formats_.clear();
        node_.clear();
        std::lock_guard<std::mutex> lock(mutex_);
        if (latest_) gst_sample_unref(latest_);
        latest_ = nullptr;
        serial_ = 0;
    }

    // PollBus needs a pipeline, so the pointer is tested first.
    bool Connected() override { return pipeline_ && PollBus(); }

    Frame LatestFrame() override {
        if (!Connected()) return {};
        GstSample* sample = nullptr;
        Frame frame;
        {
            // The lock covers just taking a reference and copying time and serial, which therefore
            // belong to the same sample. The streaming thread may replace latest_ while the image
            // is being made.
            std::lock_guard<std::mutex> lock(mutex_);
            if (!latest_) return {};
            sample = gst_sample_ref(latest_);
            frame.arrivedNs = arrivedNs_;
            frame.serial = serial_;
        }
        GstVideoInfo info;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        auto* mapped = new MappedSample{sample, buffer, {}};
        if (!buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) ||
            !gst_buffer_map(buffer, &mapped->map, GST_MAP_READ)) {
            // Nothing is mapped on this path, so ReleaseMapped, which unmaps, cannot be used.
            gst_sample_unref(sample);
            delete mapped;
            return {};
        }
        const int stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
        // Makes sure the mapped memory holds all rows before QImage is given a bare pointer:
        // 640x480 with a stride of 2560 needs 1,228,800 bytes.
        if (mapped->map.size < static_cast<gsize>(stride) * GST_VIDEO_INFO_HEIGHT(&info)) {
            ReleaseMapped(mapped);
            return {};
        }
        // No pixels are copied. The image owns `mapped` through its cleanup function, so it
        // outlives a newer frame and even Disconnect. BGRx in memory is what Format_RGB32 expects
        // on a little-endian machine.
        frame.image =
            QImage(mapped->map.data, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                   stride, QImage::Format_RGB32, &ReleaseMapped, mapped);
        return frame;
    }

    std::vector<VideoFormat> Formats() override { return formats_; }

    std::optional<VideoFormat> CurrentFormat() override {
        if (!source_) return std::nullopt;
        // The sink pad faces the camera, so this is the format before decoding, for example MJPEG
        // rather than BGRx. There are no current caps until negotiation is done, and then the
        // result is empty.
        GstPad* pad = gst_element_get_static_pad(source_, "sink");
        if (!pad) return std::nullopt;
        GstCaps* caps = gst_pad_get_current_caps(pad);
        gst_object_unref(pad);
        std::optional<VideoFormat> f = FixedFormatOf(caps);
        if (caps) gst_caps_unref(caps);
        return f;
    }

    std::vector<DeviceControl> Controls() override {
        if (!pipeline_) return {};
        // The device's own controls come first; the colour balance of a pipeline element is used
        // when there is no node or it gives no controls.
        if (!node_.empty()) {
            std::vector<DeviceControl> v4l2 = ReadV4l2Controls(node_);
            if (!v4l2.empty()) return v4l2;
        }
        std::vector<DeviceControl> out;
        GstElement* balance = gst_bin_get_by_interface(GST_BIN(pipeline_), GST_TYPE_COLOR_BALANCE);
        if (!balance) return out;
        const GList* channels = gst_color_balance_list_channels(GST_COLOR_BALANCE(balance));
        // The id is the channel's position in the list, and SetControl counts along the same list
        // to find it again.
        uint32_t id = 0;
        for (const GList* l = channels; l; l = l->next, ++id) {
            auto* ch = GST_COLOR_BALANCE_CHANNEL(l->data);
            DeviceControl c;
            c.id = id;
            c.name = ch->label ? ch->label : "";
            c.minimum = ch->min_value;
            c.maximum = ch->max_value;
            // Channels carry no default value, so the middle of the range serves: -1000..1000
            // gives 0, and 0..255 gives 127.
            c.defaultValue = (ch->min_value + ch->max_value) / 2;
            c.value = gst_color_balance_get_value(GST_COLOR_BALANCE(balance), ch);
            out.push_back(c);
        }
        gst_object_unref(balance);
        return out;
    }

    bool SetControl(uint32_t id, int value) override {
        if (!pipeline_) return false;
        if (!node_.empty() && WriteV4l2Control(node_, id, value)) return true;
        GstElement* balance = gst_bin_get_by_interface(GST_BIN(pipeline_), GST_TYPE_COLOR_BALANCE);
        if (!balance) return false;
        const GList* l = gst_color_balance_list_channels(GST_COLOR_BALANCE(balance));
        // Walks to the channel at position `id`: 2 ends on the third. An id beyond the list leaves
        // `l` null, and the call returns false.
        for (uint32_t i = 0; l && i < id; ++i) l = l->next;
        if (l)
            gst_color_balance_set_value(GST_COLOR_BALANCE(balance),
                                        GST_COLOR_BALANCE_CHANNEL(l->data), value);
        gst_object_unref(balance);
        return l != nullptr;
    }

private:
    // When the camera took the frame of `sample`, on the monotonic clock: its time stamp on the
    // pipeline's clock, so that a frame's age counts the decoding and converting on its way.
    // Now, when the frame has no time stamp or the clock cannot place it.
    static int64_t TakenNs(GstElement* sink, GstSample* sample) {
        const int64_t now = MonotonicNs();
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        const GstSegment* segment = gst_sample_get_segment(sample);
        if (!buffer || !segment || !GST_BUFFER_PTS_IS_VALID(buffer)) return now;
        // Running time counts from the start of playing, so adding the pipeline's base time below
        // turns the stamp into a time on the pipeline's clock.
        const GstClockTime running =
            gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
        GstClock* clock = gst_element_get_clock(sink);
        if (!clock || !GST_CLOCK_TIME_IS_VALID(running)) {
            if (clock) gst_object_unref(clock);
            return now;
        }
        const GstClockTime clockNow = gst_clock_get_time(clock);
        gst_object_unref(clock);
        const GstClockTime taken = gst_element_get_base_time(sink) + running;
        // A stamp from the future or from long ago belongs to no clock we can compare with.
        if (clockNow < taken || clockNow - taken > GST_SECOND) return now;
        // Only the age is carried over, so the two clocks need no common zero. With base time
        // 4.000 s, running time 6.010 s and the clock at 10.050 s, the frame is 40 ms old and the
        // result is 40 ms before now.
        return now - static_cast<int64_t>(clockNow - taken);
    }

    static GstFlowReturn OnNewSample(GstAppSink* sink, gpointer self) {
        auto* b = static_cast<GstBackend*>(self);
        // Runs on a GStreamer streaming thread. The pulled sample comes with a reference that
        // latest_ takes over, and the sample it replaces is released under the lock.
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_OK;
        const int64_t taken = TakenNs(GST_ELEMENT(sink), sample);
        std::lock_guard<std::mutex> lock(b->mutex_);
        if (b->latest_) gst_sample_unref(b->latest_);
        b->latest_ = sample;
        b->arrivedNs_ = taken;
        ++b->serial_;
        return GST_FLOW_OK;
    }

    // Reads the pipeline's messages; false once it reported an error or the end of its stream
    // (the device went away, the still picture ended). The last frame is dropped then.
    bool PollBus() {
        // Failure is remembered until Disconnect resets it, so later calls return at once without
        // reading the bus again.
        if (failed_) return false;
        GstBus* bus = gst_element_get_bus(pipeline_);
        // Does not wait: it takes what is queued and ends when nothing is left. Messages of other
        // kinds are discarded on the way, which keeps the bus from filling up.
        while (GstMessage* m = gst_bus_pop_filtered(
                   bus, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS))) {
            failed_ = true;
            gst_message_unref(m);
        }
        gst_object_unref(bus);
        if (failed_) {
            // Stopped before the lock is taken, for the same reason as in Disconnect. The pipeline
            // object itself stays until Disconnect releases it.
            gst_element_set_state(pipeline_, GST_STATE_NULL);
            std::lock_guard<std::mutex> lock(mutex_);
            if (latest_) gst_sample_unref(latest_);
            latest_ = nullptr;
        }
        return !failed_;
    }

    // The formats the configured source offers at the pixel format it runs in.
    std::vector<VideoFormat> SourceFormats() {
        std::vector<VideoFormat> out;
        const std::optional<VideoFormat> current = CurrentFormat();
        if (!current) return out;
        GstPad* pad = gst_element_get_static_pad(source_, "sink");
        // The peer is the source's output pad; its caps query tells what the source could deliver,
        // not just what it delivers now.
        GstPad* peer = pad ? gst_pad_get_peer(pad) : nullptr;
        GstCaps* offered = peer ? gst_pad_query_caps(peer, nullptr) : nullptr;
        if (peer) gst_object_unref(peer);
        if (pad) gst_object_unref(pad);
        AddFormat(out, *current);
        for (const auto& s : kCommonSizes) {
            VideoFormat f = *current;
            f.width = s[0];
            f.height = s[1];
            GstCaps* want = gst_caps_from_string(CapsOf(f).c_str());
            // Each common size is tried with the current media type, pixel format and rate. When
            // the source cannot be asked, all of them are listed. AddFormat drops the size that is
            // already running.
            if (!offered || gst_caps_can_intersect(want, offered)) AddFormat(out, f);
            gst_caps_unref(want);
        }
        if (offered) gst_caps_unref(offered);
        return out;
    }

    void ClearListing() {
        for (Listed& d : listing_) {
            if (d.device) gst_object_unref(d.device);
        }
        listing_.clear();
    }

    std::vector<Listed> listing_;
    GstElement* pipeline_ = nullptr;
    GstElement* source_ = nullptr;
    GstElement* sink_ = nullptr;
    std::string node_;
    std::vector<VideoFormat> formats_;
    // Set by PollBus on an error or the end of the stream.
    bool failed_ = false;
    // Guards latest_, arrivedNs_ and serial_, the members shared with the streaming thread. The
    // others are used by the backend's callers alone.
    std::mutex mutex_;
    GstSample* latest_ = nullptr;
    // Holds the result of TakenNs: the capture time when the stamp can be placed on the clock,
    // otherwise the time the sample reached the sink.
    int64_t arrivedNs_ = 0;
    // Counts samples within one connection and restarts at 0 with the next, so it identifies a
    // frame only together with its time.
    uint64_t serial_ = 0;
};

}  // namespace

std::unique_ptr<Backend> MakeGstBackend() { return std::make_unique<GstBackend>(); }

}  // namespace capture
