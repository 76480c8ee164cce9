// A V4L2 device's own controls (brightness, contrast, exposure, white balance …), read and
// written on its device node with VIDIOC_QUERYCTRL, VIDIOC_G_CTRL and VIDIOC_S_CTRL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/capture/capture.h"

namespace capture {

// The node's writable integer, boolean and menu controls with their present values; empty when
// the node cannot be opened or has none.
std::vector<DeviceControl> ReadV4l2Controls(const std::string& node);
// Sets one control; false when the node or the control refuses.
bool WriteV4l2Control(const std::string& node, uint32_t id, int value);

}  // namespace capture
