// The Qt application of a bench that drives windows: the offscreen platform unless the
// environment chooses one, and the program's name as its only argument.
#pragma once

#include <cstdlib>

#include "platform/gui/fatal.h"

namespace bench {

class OffscreenApp {
public:
    explicit OffscreenApp(char* program) : argv_{program, nullptr}, app_(Offscreen(argc_), argv_) {}

private:
    static int& Offscreen(int& argc) {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return argc;
    }
    int argc_ = 1;
    char* argv_[2];
    gui::Application app_;
};

}  // namespace bench
