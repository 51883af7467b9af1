// Fresh memory costs a page fault per 4 KiB touched, and on a virtual machine a fault can cost
// as much as reading a few KiB of a model. A model of tens of thousands of blocks touches tens
// of megabytes of fresh heap; asking the kernel for transparent huge pages there makes that a
// few dozen faults.
#pragma once

#include <cstddef>

// How far ahead the heap grows: address space only, a page costs memory once it is touched.
constexpr size_t HugePageHeapReserve = size_t(256) << 20;

// Makes the heap grow ahead by HugePageHeapReserve and advises the kernel to back that room with
// huge pages. Has no effect where the heap does not grow by brk (another allocator, a sanitizer),
// under a limit on the process's memory below 16 times the reserve, or where the kernel declines.
// Call it once, at a program's start, before the allocations it is for. Returns whether room was
// advised.
bool PreferHugePagesForHeap();
