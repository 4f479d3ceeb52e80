/*
 * Keeps a contiguous block from the C heap, of which the first size_ elements are in use and the
 * rest is spare room. Adding elements goes through grow() when the spare room runs out, which may
 * move the block, so pointers and references taken earlier are then invalid. Clearing keeps the
 * block for refilling, while releasing frees it. A failed growth throws and leaves the contents as
 * they were.
 */
#pragma once
// An array of plain values that grows with realloc: for the large blocks of a big result
// the C library moves pages instead of copying them, so growing a column of a million
// rows neither copies it nor touches its memory twice.
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace platform {

template <typename T>
class GrowableArray {
    // realloc and memcpy move raw bytes, running no constructor or destructor of T.
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowableArray() = default;
    ~GrowableArray() { std::free(data_); }
    GrowableArray(const GrowableArray& other) { append(other.data_, other.size_); }
    GrowableArray& operator=(const GrowableArray& other) {
        if (this != &other) {
            size_ = 0;
            append(other.data_, other.size_);
        }
        return *this;
    }
    GrowableArray(GrowableArray&& other) noexcept : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
        other.data_ = nullptr;
        other.size_ = other.capacity_ = 0;
    }
    GrowableArray& operator=(GrowableArray&& other) noexcept {
        if (this != &other) {
            std::free(data_);
            data_ = other.data_;
            size_ = other.size_;
            capacity_ = other.capacity_;
            other.data_ = nullptr;
            other.size_ = other.capacity_ = 0;
        }
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T* data() const { return data_; }
    const T& operator[](std::size_t index) const { return data_[index]; }

    void push_back(const T& value) {
        if (size_ == capacity_) grow(size_ + 1);
        data_[size_++] = value;
    }
    void append(const T* values, std::size_t count) {
        // Copying an empty array can arrive here with a null pointer, which memcpy must not be
        // given.
        if (count == 0) return;
        if (size_ + count > capacity_) grow(size_ + count);
        std::memcpy(data_ + size_, values, count * sizeof(T));
        size_ += count;
    }
    void clear() { size_ = 0; }
    void release() {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }
    void shrinkToFit() {
        if (size_ == capacity_) return;
        // realloc to zero bytes has no dependable result, so an empty array is freed instead.
        if (size_ == 0) {
            release();
            return;
        }
        if (void* smaller = std::realloc(data_, size_ * sizeof(T))) {
            data_ = static_cast<T*>(smaller);
            capacity_ = size_;
        }
    }

private:
    void grow(std::size_t needed) {
        // Growth by half keeps repeated push_back cheap: 1024, 1536, 2304 elements. A larger
        // request is met exactly, so appending 5000 to an empty array allocates 5000.
        std::size_t capacity = capacity_ < 1024 ? 1024 : capacity_ + capacity_ / 2;
        if (capacity < needed) capacity = needed;
        void* larger = std::realloc(data_, capacity * sizeof(T));
        if (!larger) throw std::bad_alloc();
        data_ = static_cast<T*>(larger);
        capacity_ = capacity;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace platform
