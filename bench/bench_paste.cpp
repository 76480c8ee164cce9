// pelmaro-bench paste FILE [RUNS]: Ctrl+V of FILE's photo copied in another program, on a
// real X server, until the view shows it, against decoding FILE in the same run.
//
// Three processes, as the user has them: an X server (the one PELMARO_BENCH_DISPLAY names,
// else an Xvfb the bench starts and ends), the owner of the clipboard (this bench's
// `paste-owner`), and Pelmaro's paste (the measured work `paste`: MainWindow on that server,
// a Ctrl+V key press on the view, timed until the view is rebuilt and painted; a fresh
// process per run, whose figures include the memory the paste added). Two owners: a Qt program's copy, which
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
#include "bench/bench_photo.h"
#include "bench/measure.h"
#include "bench/offscreen_app.h"
#include "codec/picture_qimage.h"
#include "platform/gui/dialogs.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "workspace/main_window.h"
#include "workspace/records.h"

namespace {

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
    ~XServer() { xvfb_.Stop(); }
    const std::string& display() const { return display_; }
    bool started() const { return xvfb_.running(); }

private:
    bool Start() {
        xvfb_ =
            bench::Process("Xvfb", {display_, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!xvfb_.running()) return false;
        for (int i = 0; i < 100; ++i) {
            if (ServerAnswers(display_)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        xvfb_.Stop();
        return false;
    }
    std::string display_;
    bench::Process xvfb_;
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
    std::string output;
    const bench::Cost cost =
        bench::CostInFreshProcess("paste", {}, {.env = env, .output = &output});
    int w = 0, h = 0;
    long long bytes = 0;
    char type[64] = "";
    if (std::sscanf(output.c_str(), "pasted %d x %d transfer %lf ms %lld bytes of %63s", &w, &h,
                    &run.transferMs, &bytes, type) == 5)
        run.transferred = std::to_string(bytes / (1024 * 1024)) + " MB of " + type;
    run.ms = cost.wallMs;
    run.peakMb = cost.addedMb;
    run.ok = cost.ok && w == width && h == height;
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

// MainWindow on the X server of DISPLAY and one Ctrl+V on the view, timed from the key press
// until the view is painted; then the size of what the view shows and the hand-over alone.
PELMARO_BENCH_WORK(paste) {
    static char program[] = "pelmaro-bench";
    bench::OffscreenApp app(program);
    LoadMainWindow(true);
    Main().window->activateWindow();
    if (!QTest::qWaitForWindowActive(Main().window)) return false;
    QWidget* view = Main().可视画板;
    view->setFocus();  // as a click on the view gives it
    QCoreApplication::processEvents();
    gui::DialogScript script;  // a paste that finds no picture says so; nobody answers here
    bench::RestartWorkTiming();
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
    bench::EndWorkTiming();
    if (!script.Shown().empty()) {
        std::fprintf(stderr, "paste: %s\n", script.Last().text.toStdString().c_str());
        return false;
    }
    // What the owner and the X server alone take to hand the bytes over: the same type asked
    // for once more, bytes only (the cheapest of those the paste takes first).
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QStringList offered = data ? data->formats() : QStringList();
    const QString type =
        offered.contains("image/bmp") ? QStringLiteral("image/bmp") : QStringLiteral("image/png");
    const auto t1 = std::chrono::steady_clock::now();
    const qsizetype bytes = data ? data->data(type).size() : 0;
    const double transferMs = bench::MsSince(t1);
    std::printf("pasted %d x %d transfer %.3f ms %lld bytes of %s\n",
                PictureView.pictureHandle.width(), PictureView.pictureHandle.height(), transferMs,
                static_cast<long long>(bytes), type.toStdString().c_str());
    return true;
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
        bench::Process serving(bench::SelfPath(), {"paste-owner", owner.kind, path},
                               {.env = env, .readOutput = true});
        std::string line;
        if (!serving.ReadLine(&line) || line != "ready") {
            std::printf("  %-42s  the owner did not start\n", owner.what);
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
        serving.Stop();
        if (times.empty()) {
            std::printf("  %-42s  FAILED: no run pasted the picture\n", owner.what);
            continue;
        }
        const std::string failures =
            failed ? "  " + std::to_string(failed) + " runs FAILED" : std::string();
        const auto [best, median, worst] = bench::SpreadOf(times);
        std::printf(
            "  %-42s  best %8.1f  median %8.1f  worst %8.1f ms  ratio to decode %.2f"
            " (best) %.2f (median)%s  peak %.1f MB (%.2f x raw)%s\n",
            owner.what, best, median, worst, best / decodeMs, median / decodeMs,
            std::string(owner.kind) == "qt" ? " (goal <= 1.5)" : "", peakMb, peakMb / rawMb,
            failures.c_str());
        const double ownMedian = bench::Percentile(own, 0.5);
        std::printf(
            "  %-42s  of which the owner and the X server alone (%s): median %.1f ms;"
            " Pelmaro's own part: median %.1f ms, ratio to decode %.2f\n",
            "", transferred.c_str(), bench::Percentile(transfers, 0.5), ownMedian,
            ownMedian / decodeMs);
    }
    return 0;
}
