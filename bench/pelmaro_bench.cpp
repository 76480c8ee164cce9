// pelmaro-bench: prints figures and their ratios to baselines measured in the same run.
#include <cstdio>
#include <cstring>

#include "bench/bench.h"
#include "bench/measure.h"

// A fresh process that does nothing: what every measured process holds before its work.
PELMARO_BENCH_WORK(nothing) { return true; }

// argv[0] is the command's own name here, because main passes the arguments shifted by one, so
// FILE is argv[1]. On null the usage line is already printed and the caller has only to stop.
const char* bench::FileArgument(int argc, char** argv, const char* usage) {
    if (argc >= 2) return argv[1];
    std::fprintf(stderr, "usage: pelmaro-bench %s\n", usage);
    return nullptr;
}

int main(int argc, char** argv) {
    if (const int code = bench::RunMeasuredWork(argc, argv); code >= 0) return code;
    struct Command {
        const char* name;
        int (*run)(int, char**);
        const char* usage;
    };
    static const Command commands[] = {
        {"decode", BenchDecode, "decode FILE"},
        {"rebuild", BenchRebuild, "rebuild FILE"},
        {"jpegfit", BenchJpegFit, "jpegfit IMAGE TARGET_KB"},
        {"batchshot", BenchBatchShot, "batchshot"},
        {"batchsoak", BenchBatchSoak, "batchsoak N"},
        {"stroke", BenchStroke, "stroke FILE"},
        {"preview", BenchPreview, "preview [SECONDS]"},
        {"snapshot", BenchSnapshot, "snapshot [CLICKS]"},
        {"workbook", BenchWorkbook, "workbook FILE"},
        {"rotate", BenchRotate, "rotate FILE"},
        {"paste", BenchPaste, "paste FILE [RUNS]"},
        {"save", BenchSave, "save FILE [WIDTH HEIGHT TARGET_KB RUNS]"},
        // Run by the bench above in a process of its own; not listed.
        {"paste-owner", BenchPasteOwner, nullptr},
    };
    if (argc >= 2) {
        for (const Command& c : commands) {
            if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 1, argv + 1);
        }
    }
    std::fprintf(stderr, "usage:\n");
    for (const Command& c : commands)
        if (c.usage) std::fprintf(stderr, "  pelmaro-bench %s\n", c.usage);
    return 2;
}
