// pelmaro-bench: prints figures and their ratios to baselines measured in the same run.
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::fprintf(stderr, "usage: pelmaro-bench <subcommand> ...\n");
    return 2;
}
