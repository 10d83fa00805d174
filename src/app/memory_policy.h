#pragma once

namespace tally {

// Sets how the C library's allocator returns memory, once, before anything is read. By itself
// glibc raises the size from which it maps blocks apart, and with it the free memory it keeps
// in each thread's heap, to the largest block freed so far (up to 32 and 64 MB): after
// Payments.json's bytes (12 MB for 50,000 payments) every heap would keep some 25 MB for good,
// and the exports, which read on several threads, would leave that much in each of them.
// Fixed thresholds give freed memory back. The benches set them too, to measure the program.
void SetMemoryThresholds();

} // namespace tally
