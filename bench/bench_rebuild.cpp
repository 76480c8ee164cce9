#include <cstdio>

#include "bench/bench.h"

int BenchRebuild(int, char**) {
    std::fprintf(stderr, "pelmaro-bench: 'rebuild' is not built yet\n");
    return 2;
}
