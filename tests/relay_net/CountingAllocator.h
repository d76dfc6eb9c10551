#pragma once
// Replaces the global operator new and delete with malloc and free, counting the calling thread's
// allocations, so that a program can say how many a piece of code made. Include it in one file of a
// program only: it defines the program's global allocation functions.
#include <cstdint>
#include <cstdlib>
#include <new>

namespace CountingAllocator {
// Heap allocations made by this thread so far.
inline thread_local uint64_t allocations = 0;
}  // namespace CountingAllocator

void* operator new(size_t size) {
    ++CountingAllocator::allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
