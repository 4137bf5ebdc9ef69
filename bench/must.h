#pragma once
// A benchmark step that fails would time something else: the run stops instead, saying why.

#include <cstdio>
#include <cstdlib>

#include "base/status.h"

namespace kvr::bench {

inline void must(const Status& s) {
    if (s) return;
    std::fprintf(stderr, "benchmark step failed: %s\n", qPrintable(s.detail()));
    std::exit(1);
}

}  // namespace kvr::bench
