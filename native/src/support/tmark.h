/*
 * Writes a monotonic-clock timestamp in milliseconds, with one decimal, and a label to stderr.
 */
#pragma once
#include <time.h>
#include <cstdio>
inline void tmark(const char* what) {
    timespec t; clock_gettime(CLOCK_MONOTONIC, &t);
    std::fprintf(stderr, "TMARK %.1f %s\n", t.tv_sec * 1e3 + t.tv_nsec / 1e6, what);
}
