// pelmaro-bench workbook FILE: opens the workbook, lists its sheets and reads the first sheet
// into the naming grid (best of 3), and prints that time, the peak memory it adds as a ratio
// to the sheet's text bytes (in fresh processes of its own: one that loads, less one that only
// makes the application and the grid), and the time ratios to baselines run on the same file in
// the same run, each in a process of its own: for .xlsx python3-openpyxl in read-only mode iterating every cell, for .xls a plain
// freexl loop over every cell, and for both Gnumeric's ssconvert writing the first sheet as CSV.
// Every time is the best of 3.
// bench/make_workbooks.sh makes the 100,000 x 5 .xlsx and 60,000 x 5 .xls rosters.
#include <freexl.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench.h"
#include "bench/measure.h"
#include "bench/offscreen_app.h"
#include "camera/excel_sheet_grid.h"
#include "platform/sheets/sheets.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A program run to its end in a process of its own, its standard output thrown away: its wall time in seconds, -1 when it fails.
double RunQuiet(const std::vector<std::string>& args) {
    const bench::Cost cost = bench::CostOfProgram(args, "/dev/null");
    return cost.ok ? cost.wallMs / 1e3 : -1;
}

// What the naming window does on an import: open, list, read the first sheet, show it.
struct Loaded {
    size_t sheets = 0;
    uint32_t rows = 0, columns = 0;
    size_t textBytes = 0;
};

bool LoadIntoGrid(const std::string& path, SheetGridView& grid, Loaded& loaded) {
    grid.ResetToDesign();  // as an import does: the grid lets go of the sheet before
    auto book = sheets::OpenWorkbook(path);
    if (!book || book->SheetNames().empty()) return false;
    auto table = std::make_shared<sheets::SheetTable>();
    sheets::ReadSheetTable(*book, 0, *table);
    grid.SetRows(static_cast<int>(table->Rows()) + 1);
    grid.SetColumns(std::max<int>(1, static_cast<int>(table->Columns())) + 1);
    grid.SetTable(table);
    grid.SetRowHeight(0, 20);
    grid.SetColumnWidth(0, 30);
    loaded = Loaded{book->SheetNames().size(), table->Rows(), table->Columns(), table->TextBytes()};
    return true;
}

// In a fresh process: the application and the grid, without a workbook.
PELMARO_BENCH_WORK(workbook_grid) {
    static char name[] = "pelmaro-bench";
    bench::OffscreenApp app(name);
    SheetGridView grid;
    grid.resize(280, 412);
    return true;
}

// In a fresh process: the same, and the workbook's first sheet in the grid, held there.
PELMARO_BENCH_WORK(workbook_load) {
    if (args.size() != 1) return false;
    static char name[] = "pelmaro-bench";
    bench::OffscreenApp app(name);
    SheetGridView grid;
    grid.resize(280, 412);
    Loaded loaded;
    return LoadIntoGrid(args[0], grid, loaded);
}

// Every cell of the first sheet through freexl, nothing else.
double FreexlLoop(const std::string& path) {
    const Clock::time_point start = Clock::now();
    const void* handle = nullptr;
    if (freexl_open(path.c_str(), &handle) != FREEXL_OK) return -1;
    unsigned int rows = 0;
    unsigned short columns = 0;
    size_t seen = 0;
    if (freexl_select_active_worksheet(handle, 0) == FREEXL_OK &&
        freexl_worksheet_dimensions(handle, &rows, &columns) == FREEXL_OK) {
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle, r, c, &cell) == FREEXL_OK &&
                    cell.type != FREEXL_CELL_NULL)
                    ++seen;
            }
        }
    }
    freexl_close(handle);
    std::fprintf(stderr, "freexl loop: %zu cells\n", seen);
    return SecondsSince(start);
}

// The best of three runs of a baseline; -1 when it fails.
template <typename Run>
double BestOf3(Run run) {
    double best = -1;
    for (int i = 0; i < 3; ++i) {
        const double t = run();
        if (t < 0) return -1;
        best = best < 0 ? t : std::min(best, t);
    }
    return best;
}

void PrintRatio(const char* name, double ours, double baseline, const char* goal) {
    if (baseline <= 0) {
        std::printf("%-34s  not available\n", name);
        return;
    }
    std::printf("%-34s %8.3f s   ratio %.3fx (goal %s)\n", name, baseline, ours / baseline, goal);
}

}  // namespace

int BenchWorkbook(int argc, char** argv) {
    const char* file = bench::FileArgument(argc, argv, "workbook FILE");
    if (!file) return 2;
    const std::string path = file;
    bench::OffscreenApp app(argv[0]);
    SheetGridView grid;
    grid.resize(280, 412);

    double best = 1e300;
    Loaded loaded;
    for (int run = 0; run < 3; ++run) {
        const Clock::time_point start = Clock::now();
        if (!LoadIntoGrid(path, grid, loaded)) {
            std::fprintf(stderr, "pelmaro-bench: %s is not a readable workbook\n", path.c_str());
            return 1;
        }
        best = std::min(best, SecondsSince(start));
    }
    bench::Cost withSheet, without;
    for (int run = 0; run < 3; ++run) {
        withSheet.KeepBest(bench::CostInFreshProcess("workbook_load", {path}));
        without.KeepBest(bench::CostInFreshProcess("workbook_grid"));
    }
    const double addedBytes = (withSheet.peakMb - without.peakMb) * 1024.0 * 1024.0;
    std::printf("workbook %s: %zu sheets, first %u x %u, %zu text bytes\n", path.c_str(),
                loaded.sheets, loaded.rows, loaded.columns, loaded.textBytes);
    std::printf("%-34s %8.3f s\n", "open + list + first sheet to grid", best);
    std::printf(
        "%-34s %8.1f MB   ratio %.2fx of the text (goal <= 4x; fresh process %.1f MB, "
        "without the workbook %.1f MB)\n",
        "peak memory added", addedBytes / 1e6,
        loaded.textBytes ? addedBytes / static_cast<double>(loaded.textBytes) : 0.0,
        withSheet.peakMb, without.peakMb);

    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    if (magic[0] == 'P' && magic[1] == 'K') {
        const std::string script =
            "import sys, openpyxl\n"
            "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
            "n = 0\n"
            "for row in wb.worksheets[0].iter_rows(values_only=True):\n"
            "    for v in row: n += 1\n"
            "print(n)\n";
        PrintRatio("python3-openpyxl read-only", best, BestOf3([&] {
                       return RunQuiet({"/usr/bin/python3", "-c", script, path});
                   }),
                   "<= 0.1x");
    } else {
        PrintRatio("plain freexl loop", best, BestOf3([&] { return FreexlLoop(path); }), "<= 1.5x");
    }
    char csv[] = "/tmp/pelmaro-bench-XXXXXX";
    const int fd = mkstemp(csv);
    if (fd >= 0) close(fd);
    const std::string out = std::string(csv) + ".csv";
    PrintRatio("ssconvert to CSV", best, BestOf3([&] {
                   return RunQuiet({"ssconvert", "--export-type=Gnumeric_stf:stf_csv", path, out});
               }),
               magic[0] == 'P' ? "<= 0.5x" : "<= 0.1x");
    unlink(csv);
    unlink(out.c_str());
    return 0;
}
