#pragma once
// A growing array of plain values kept with malloc and realloc. A large list grows without copying
// what it holds: the C library moves big blocks by remapping their pages, where std::vector and
// std::string copy every byte on each growth (a copy of hundreds of megabytes that would hold up the
// window while a long history comes in).
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace lists {

template <typename T>
class GrowBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    GrowBuffer() = default;
    ~GrowBuffer() { std::free(data_); }
    GrowBuffer(GrowBuffer&& o) noexcept : data_(o.data_), size_(o.size_), capacity_(o.capacity_) {
        o.data_ = nullptr;
        o.size_ = o.capacity_ = 0;
    }
    GrowBuffer& operator=(GrowBuffer&& o) noexcept {
        if (this != &o) {
            std::free(data_);
            data_ = std::exchange(o.data_, nullptr);
            size_ = std::exchange(o.size_, 0);
            capacity_ = std::exchange(o.capacity_, 0);
        }
        return *this;
    }
    GrowBuffer(const GrowBuffer&) = delete;
    GrowBuffer& operator=(const GrowBuffer&) = delete;

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

    // Room for `needed` values in all, growing at least twofold.
    void Reserve(std::size_t needed) {
        if (needed <= capacity_) return;
        const std::size_t wanted = needed > 2 * capacity_ ? needed : 2 * capacity_;
        void* moved = std::realloc(data_, wanted * sizeof(T));
        if (!moved) throw std::bad_alloc();
        data_ = static_cast<T*>(moved);
        capacity_ = wanted;
    }
    // Room for the next n values, and their memory present at once: one call instead of a page fault for
    // every page that a large append would touch. Only worth it for a large buffer; a kernel without
    // this call leaves the pages to fault in as usual.
    void Prefault(std::size_t n) {
        Reserve(size_ + n);
#if defined(MADV_POPULATE_WRITE)
        const std::size_t bytes = n * sizeof(T);
        if (capacity_ * sizeof(T) < kPrefaultMin || bytes < kPageBytes) return;
        const auto from = reinterpret_cast<std::uintptr_t>(data_ + size_) & ~(kPageBytes - 1);
        const auto to =
            (reinterpret_cast<std::uintptr_t>(data_ + size_ + n) + kPageBytes - 1) & ~(kPageBytes - 1);
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
    }
    void push_back(T v) {
        Reserve(size_ + 1);
        data_[size_++] = v;
    }
    void append(const T* p, std::size_t n) {
        if (!n) return;
        Reserve(size_ + n);
        std::memcpy(data_ + size_, p, n * sizeof(T));
        size_ += n;
    }
    void pop_back() {
        --size_;
    }
    // Shrinks only.
    void truncate(std::size_t n) {
        if (n < size_) size_ = n;
    }
    // Empties and gives the memory back.
    void release() {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

  private:
    static constexpr std::size_t kPageBytes = 4096;
    static constexpr std::size_t kPrefaultMin = 4u << 20;
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace lists
