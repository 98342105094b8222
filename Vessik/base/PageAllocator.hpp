// An allocator that takes whole pages from the system and gives them back on release. For large
// buffers that live for one phase of a job and then go: the C library keeps blocks of a size it
// has seen freed in its own heap, where the freed pages stay resident between smaller
// allocations, so a job that reads everything and then regroups it would otherwise hold both.
#pragma once

#include <cstddef>
#include <new>
#include <sys/mman.h>

namespace vessik {

template <typename T> struct PageAllocator {
    using value_type = T;

    PageAllocator() = default;
    template <typename U> PageAllocator(const PageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count == 0) {
            return nullptr;
        }
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        void* pages = ::mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(pages);
    }
    void deallocate(T* pointer, std::size_t count) noexcept {
        if (pointer) {
            ::munmap(pointer, count * sizeof(T));
        }
    }

    template <typename U> friend bool operator==(const PageAllocator&, const PageAllocator<U>&) {
        return true;
    }
};

} // namespace vessik
