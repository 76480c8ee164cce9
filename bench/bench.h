// Subcommands of pelmaro-bench. Each prints its figures and the ratios to a baseline
// measured in the same run; none passes or fails on time.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

// The FILE argument of a subcommand; null, after printing the usage line, when it is missing.
const char* FileArgument(int argc, char** argv, const char* usage);

// Milliseconds since `t0`.
inline double MsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// How long f() takes, in milliseconds.
template <class F>
double TimeMs(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return MsSince(t0);
}

// The value at `fraction` (0.5 the median, 1 the largest) of the sorted values, in the same
// unit; 0 when there are none.
inline double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t i = static_cast<size_t>(fraction * (values.size() - 1) + 0.5);
    return values[std::min(i, values.size() - 1)];
}

// The best, the median and the worst of some timings (or peaks).
struct Spread {
    double best = 0, median = 0, worst = 0;
};
inline Spread SpreadOf(const std::vector<double>& values) {
    return {Percentile(values, 0), Percentile(values, 0.5), Percentile(values, 1)};
}

}  // namespace bench

int BenchDecode(int argc, char** argv);     // decode FILE
int BenchRebuild(int argc, char** argv);    // rebuild FILE
int BenchJpegFit(int argc, char** argv);    // jpegfit IMAGE TARGET_KB
int BenchBatchShot(int argc, char** argv);  // batchshot
int BenchBatchSoak(int argc, char** argv);  // batchsoak N
int BenchStroke(int argc, char** argv);     // stroke FILE
int BenchPreview(int argc, char** argv);    // preview [SECONDS]
int BenchSnapshot(int argc, char** argv);   // snapshot [CLICKS]
int BenchWorkbook(int argc, char** argv);   // workbook FILE
int BenchRotate(int argc, char** argv);     // rotate FILE
int BenchPaste(int argc, char** argv);      // paste FILE [RUNS]
int BenchSave(int argc, char** argv);       // save FILE [WIDTH HEIGHT TARGET_KB RUNS]

// The other end of a bench that crosses a process boundary, run by the bench itself.
int BenchPasteOwner(int argc, char** argv);  // paste-owner KIND FILE
