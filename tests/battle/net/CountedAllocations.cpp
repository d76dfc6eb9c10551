// The counting allocation functions of the allocation test program, in a file of their own: the test's
// own code inlines the standard allocators, which the compiler would then see freeing what it did not
// allocate.
#include "tests/relay_net/CountingAllocator.h"

uint64_t CountedAllocations() { return CountingAllocator::allocations; }
