#include <cstdio>

#include "bench/bench.h"

int BenchJpegFit(int, char**) {
    std::fprintf(stderr, "pelmaro-bench: 'jpegfit' is not built yet\n");
    return 2;
}
