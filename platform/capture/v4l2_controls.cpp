// V4L2 controls through the device node's ioctls.
#include "platform/capture/v4l2_controls.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace capture {
namespace {

// The node, opened for the control ioctls only (several opens of a V4L2 node are allowed
// while the stream runs elsewhere).
class Node {
public:
    // Opening may fail, which leaves a negative descriptor; callers test ok() before any request.
    explicit Node(const std::string& path)
        : fd_(open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {}
    ~Node() {
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor a second time.
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    bool ok() const { return fd_ >= 0; }
    template <class T>
    bool Ioctl(unsigned long request, T* arg) const {
        int r;
        do {
            // A signal can interrupt the call before it has done its work, so EINTR repeats it;
            // other errors end the loop and give false.
            r = ioctl(fd_, request, arg);
        } while (r < 0 && errno == EINTR);
        return r == 0;
    }

private:
    int fd_;
};

}  // namespace

std::vector<DeviceControl> ReadV4l2Controls(const std::string& node) {
    std::vector<DeviceControl> controls;
    if (node.empty()) return controls;
    Node dev(node);
    if (!dev.ok()) return controls;
    v4l2_queryctrl q{};
    // With this flag the driver answers with the first control whose id is higher than the one
    // given, so starting from no id visits them in ascending order until the query fails.
    q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (dev.Ioctl(VIDIOC_QUERYCTRL, &q)) {
        const uint32_t id = q.id;
        const bool usable = !(q.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) &&
                            (q.type == V4L2_CTRL_TYPE_INTEGER || q.type == V4L2_CTRL_TYPE_BOOLEAN ||
                             q.type == V4L2_CTRL_TYPE_MENU);
        if (usable && controls.size() < 64) {
            v4l2_control c{};
            c.id = id;
            // A control whose present value cannot be read is left out, and the enumeration goes
            // on.
            if (dev.Ioctl(VIDIOC_G_CTRL, &c)) {
                DeviceControl dc;
                dc.id = id;
                // The length is bounded by the array, so a name that fills it without a terminator
                // is not read past its end.
                dc.name.assign(reinterpret_cast<const char*>(q.name),
                               strnlen(reinterpret_cast<const char*>(q.name), sizeof q.name));
                dc.kind = q.type == V4L2_CTRL_TYPE_BOOLEAN ? DeviceControl::Kind::Toggle
                                                           : DeviceControl::Kind::Range;
                dc.minimum = q.minimum;
                dc.maximum = q.maximum;
                // A step of zero or less becomes 1.
                dc.step = q.step > 0 ? q.step : 1;
                dc.defaultValue = q.default_value;
                dc.value = c.value;
                controls.push_back(dc);
            }
        }
        // The query overwrote the whole structure, so it is reset and continued from the saved id.
        // This happens for skipped controls too, otherwise the loop would stay on the same one.
        q = v4l2_queryctrl{};
        q.id = id | V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return controls;
}

bool WriteV4l2Control(const std::string& node, uint32_t id, int value) {
    if (node.empty()) return false;
    Node dev(node);
    if (!dev.ok()) return false;
    v4l2_control c{};
    c.id = id;
    c.value = value;
    return dev.Ioctl(VIDIOC_S_CTRL, &c);
}

}  // namespace capture
