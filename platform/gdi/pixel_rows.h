// PIXEL_ROWS marks a pixel loop built twice on x86-64, for AVX2 (eight pixels a step) and for the
// baseline, the loader picking the one the machine runs: the same integer operations either way,
// so the same pixels. Elsewhere it marks nothing.
#pragma once

#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define PIXEL_ROWS __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef PIXEL_ROWS
#define PIXEL_ROWS
#endif
