#include <cstdio>

#include "bench/bench.h"

int BenchDecode(int, char**) {
    std::fprintf(stderr, "pelmaro-bench: 'decode' is not built yet\n");
    return 2;
}
