// Subcommands of pelmaro-bench. Each prints its figures and the ratios to a baseline
// measured in the same run; none passes or fails on time.
#pragma once

namespace bench {

// The FILE argument of a subcommand; null, after printing the usage line, when it is missing.
const char* FileArgument(int argc, char** argv, const char* usage);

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

// The other ends of benches that cross a process boundary, run by the benches themselves.
int BenchPasteOwner(int argc, char** argv);  // paste-owner KIND FILE
int BenchPasteRun(int argc, char** argv);    // paste-run
int BenchSaveRun(int argc, char** argv);     // save-run FILE WIDTH HEIGHT TARGET_KB FORMAT WHAT
