// The fuzz targets' check of a property: a failure ends the run with the
// condition and its place, which libFuzzer then reports with the input.
#pragma once

#include <cstdio>
#include <cstdlib>

#define Require(condition)                                                                                             \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition);                                       \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)
