// pelmaro-bench paste FILE [RUNS]: Ctrl+V of FILE's photo copied in another program, on a
// real X server, until the view shows it, against decoding FILE in the same run.
//
// Three processes, as the user has them: an X server (the one PELMARO_BENCH_DISPLAY names,
// else an Xvfb the bench starts and ends), the owner of the clipboard (this bench's
// `paste-owner`), and Pelmaro's paste (`paste-run`: MainWindow on that server, a Ctrl+V key
// press on the view, timed until the view is rebuilt and painted; a fresh process per run,
// which also reports the memory the paste added). Two owners: a Qt program's copy, which
// offers image/bmp, image/png, image/jpeg and more, each made when asked (the picture as
// another Qt program, or this one, puts it there); and one offering only the bytes of a PNG
// file, as `xclip -selection clipboard -t image/png -i photo.png` does. Without an X server
// the bench says so and measures nothing.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench.h"
#include "bench/bench_child.h"
#include "bench/bench_photo.h"
#include "bench/offscreen_app.h"
#include "codec/picture_qimage.h"
#include "platform/gui/dialogs.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "workspace/main_window.h"
#include "workspace/records.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The socket of display ":n".
std::string SocketOf(const std::string& display) {
    return "/tmp/.X11-unix/X" + display.substr(display.find(':') + 1);
}

bool ServerAnswers(const std::string& display) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = SocketOf(display);
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// The X server the bench works on: a running one it was told of, or an Xvfb of its own,
// ended with the bench.
class XServer {
public:
    bool Open() {
        const char* wanted = std::getenv("PELMARO_BENCH_DISPLAY");
        if (wanted && *wanted) {
            display_ = wanted;
            if (ServerAnswers(display_)) return true;
            return Start();
        }
        // A display number no one uses: no socket, no lock file.
        for (int n = 200; n < 300; ++n) {
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            display_ = ":" + std::to_string(n);
            struct stat st;
            if (stat(lock.c_str(), &st) != 0 && stat(SocketOf(display_).c_str(), &st) != 0)
                return Start();
        }
        return false;
    }
    ~XServer() { bench::Stop(&xvfb_); }
    const std::string& display() const { return display_; }
    bool started() const { return xvfb_.running(); }

private:
    bool Start() {
        xvfb_ = bench::Spawn("Xvfb", {display_, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                             {});
        if (!xvfb_.running()) return false;
        for (int i = 0; i < 100; ++i) {
            if (ServerAnswers(display_)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        bench::Stop(&xvfb_);
        return false;
    }
    std::string display_;
    bench::Child xvfb_;
};

struct Owner {
    const char* kind;  // the paste-owner argument
    const char* what;
};
constexpr Owner kOwners[] = {
    {"qt", "a Qt program (image/bmp, image/png, ...)"},
    {"png", "a PNG file only (as xclip -t image/png)"},
};

struct Run {
    double ms = 0;
    double peakMb = 0;
    double transferMs = 0;
    std::string transferred;
    bool ok = false;
};

Run PasteInAProcessOfItsOwn(const std::vector<std::string>& env, int width, int height) {
    Run run;
    bench::Child child = bench::Spawn(bench::SelfProgram(), {"paste-run"}, env);
    std::string line;
    int w = 0, h = 0;
    while (bench::ReadLine(child, &line)) {
        long long bytes = 0;
        char type[64] = "";
        if (std::sscanf(line.c_str(),
                        "pasted %lf ms %d x %d peak %lf MB transfer %lf ms %lld bytes of %63s",
                        &run.ms, &w, &h, &run.peakMb, &run.transferMs, &bytes, type) == 7)
            run.transferred = std::to_string(bytes / (1024 * 1024)) + " MB of " + type;
    }
    run.ok = bench::Wait(&child) && w == width && h == height;
    return run;
}

}  // namespace

// paste-owner KIND FILE: puts FILE's photo on the clipboard as KIND says, prints "ready" and
// serves the clipboard until it is ended.
int BenchPasteOwner(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string kind = argv[1];
    const imaging::Image decoded = imaging::DecodeFile(argv[2]);
    if (decoded.empty()) return 1;
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (kind == "qt") {
        clipboard->setImage(ToQImage(decoded));
    } else {
        const imaging::Bytes png = imaging::EncodePng(decoded);
        auto* data = new QMimeData;
        data->setData("image/png", QByteArray(reinterpret_cast<const char*>(png.data()),
                                              static_cast<qsizetype>(png.size())));
        clipboard->setMimeData(data);
    }
    QCoreApplication::processEvents();
    if (!clipboard->ownsClipboard()) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

// paste-run: MainWindow on the X server of DISPLAY and one Ctrl+V on the view, timed from the
// key press until the view is painted.
int BenchPasteRun(int, char** argv) {
    bench::OffscreenApp app(argv[0]);
    LoadMainWindow(true);
    Main().window->activateWindow();
    if (!QTest::qWaitForWindowActive(Main().window)) return 1;
    QWidget* view = Main().可视画板;
    view->setFocus();  // as a click on the view gives it
    QCoreApplication::processEvents();
    gui::DialogScript script;  // a paste that finds no picture says so; nobody answers here
    bench::PeakMeter peak;
    peak.Reset();
    const auto t0 = Clock::now();
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
    const double ms = MsSince(t0);
    const double peakMb = peak.AddedMb();
    if (!script.Shown().empty()) {
        std::fprintf(stderr, "paste-run: %s\n", script.Last().text.toStdString().c_str());
        return 1;
    }
    // What the owner and the X server alone take to hand the bytes over: the same type asked
    // for once more, bytes only (the cheapest of those the paste takes first).
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QStringList offered = data ? data->formats() : QStringList();
    const QString type =
        offered.contains("image/bmp") ? QStringLiteral("image/bmp") : QStringLiteral("image/png");
    const auto t1 = Clock::now();
    const qsizetype bytes = data ? data->data(type).size() : 0;
    const double transferMs = MsSince(t1);
    std::printf("pasted %.3f ms %d x %d peak %.1f MB transfer %.3f ms %lld bytes of %s\n", ms,
                PictureView.pictureHandle.width(), PictureView.pictureHandle.height(), peakMb,
                transferMs, static_cast<long long>(bytes), type.toStdString().c_str());
    return 0;
}

int BenchPaste(int argc, char** argv) {
    const char* path = bench::FileArgument(argc, argv, "paste FILE [RUNS]");
    if (!path) return 2;
    const int runs = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 5;

    double decodeMs = 0;
    const imaging::Image decoded = bench::DecodeForBench(path, 3, &decodeMs);
    if (decoded.empty()) return 1;
    const double rawMb = double(decoded.width) * decoded.height * 4 / (1024.0 * 1024.0);

    XServer server;
    if (!server.Open()) {
        std::printf(
            "paste: no X server answers and none could be started (is Xvfb installed?);"
            " nothing measured\n");
        return 0;
    }
    const std::vector<std::string> env = {"DISPLAY=" + server.display(), "QT_QPA_PLATFORM=xcb"};

    std::printf("picture               %d x %d (raw %.1f MB)\n", decoded.width, decoded.height,
                rawMb);
    std::printf("X server              %s%s\n", server.display().c_str(),
                server.started() ? " (an Xvfb of the bench's own)" : "");
    std::printf("decode FILE           %9.2f ms (best of 3)\n", decodeMs);
    std::printf("paste from another program, %d runs, each in a fresh process:\n", runs);
    for (const Owner& owner : kOwners) {
        bench::Child serving =
            bench::Spawn(bench::SelfProgram(), {"paste-owner", owner.kind, path}, env);
        std::string line;
        if (!bench::ReadLine(serving, &line) || line != "ready") {
            std::printf("  %-42s  the owner did not start\n", owner.what);
            bench::Stop(&serving);
            continue;
        }
        std::vector<double> times, transfers, own;
        std::string transferred;
        double peakMb = 0;
        int failed = 0;
        for (int i = 0; i < runs; ++i) {
            const Run run = PasteInAProcessOfItsOwn(env, decoded.width, decoded.height);
            if (!run.ok) {
                ++failed;
                continue;
            }
            times.push_back(run.ms);
            transfers.push_back(run.transferMs);
            own.push_back(run.ms - run.transferMs);
            transferred = run.transferred;
            peakMb = std::max(peakMb, run.peakMb);
        }
        bench::Stop(&serving);
        if (times.empty()) {
            std::printf("  %-42s  FAILED: no run pasted the picture\n", owner.what);
            continue;
        }
        const std::string failures =
            failed ? "  " + std::to_string(failed) + " runs FAILED" : std::string();
        std::sort(times.begin(), times.end());
        const double best = times.front(), median = times[times.size() / 2], worst = times.back();
        std::printf(
            "  %-42s  best %8.1f  median %8.1f  worst %8.1f ms  ratio to decode %.2f"
            " (best) %.2f (median)%s  peak %.1f MB (%.2f x raw)%s\n",
            owner.what, best, median, worst, best / decodeMs, median / decodeMs,
            std::string(owner.kind) == "qt" ? " (goal <= 1.5)" : "", peakMb, peakMb / rawMb,
            failures.c_str());
        std::sort(transfers.begin(), transfers.end());
        std::sort(own.begin(), own.end());
        std::printf(
            "  %-42s  of which the owner and the X server alone (%s): median %.1f ms;"
            " Pelmaro's own part: median %.1f ms, ratio to decode %.2f\n",
            "", transferred.c_str(), transfers[transfers.size() / 2], own[own.size() / 2],
            own[own.size() / 2] / decodeMs);
    }
    return 0;
}
