#pragma once
// Growable array: {items, count, capacity, shrink flag}. A first allocation holds 32 elements;
// a full array grows to twice its capacity (at least 8). With the shrink flag set, removals halve
// the storage when a quarter or less is in use. Elements are copied by assignment, so arrays of
// nString hold deep copies. The array owns its storage, not what pointer elements point to.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

template <typename T>
class nArray {
public:
    explicit nArray(bool shrink = false) : items_(nullptr), count_(0), capacity_(0), shrink_(shrink ? 1 : 0) {}
    nArray(const nArray& other) : nArray(other.shrink_ != 0) { Assign(other); }
    nArray& operator=(const nArray& other) {
        if (this != &other) Assign(other);
        return *this;
    }
    ~nArray() { delete[] items_; }

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    bool IsEmpty() const { return count_ == 0; }
    void SetShrink(bool shrink) { shrink_ = shrink ? 1 : 0; }
    T* Data() { return items_; }
    const T* Data() const { return items_; }
    T& operator[](int i) { return items_[i]; }
    const T& operator[](int i) const { return items_[i]; }
    T& Last() { return items_[count_ - 1]; }

    void Add(const T& element) {
        if (count_ >= capacity_) {
            // element may live in our own storage: keep a copy across the move
            T copy = element;
            Grow();
            items_[count_++] = copy;
            return;
        }
        items_[count_++] = element;
    }

    void Insert(int index, const T& element) {
        if (index < 0) index = 0;
        if (index > count_) index = count_;
        T copy = element;
        if (count_ >= capacity_) Grow();
        for (int i = count_; i > index; --i) items_[i] = items_[i - 1];
        items_[index] = copy;
        ++count_;
    }

    // Removes the first element equal to the given one, keeping the order; 1 when found. Long
    // lists (the stage's actors, left by projectiles every step) are searched by the library's
    // unrolled find.
    int Remove(const T& element) {
        T* at = std::find(items_, items_ + count_, element);
        if (at == items_ + count_) return 0;
        RemoveAt((int)(at - items_));
        return 1;
    }

    void RemoveAt(int index) {
        if (index < 0 || index >= count_) return;
        int oldCount = count_;
        // Long lists (the stage's actors) lose elements near the front every step: one block move.
        if constexpr (std::is_trivially_copyable<T>::value) {
            memmove(items_ + index, items_ + index + 1, sizeof(T) * (size_t)(count_ - index - 1));
        } else {
            for (int i = index; i + 1 < count_; ++i) items_[i] = items_[i + 1];
        }
        --count_;
        items_[count_] = T();
        ShrinkAfterRemoval(oldCount);
    }

    void RemoveLast() {
        if (count_ == 0) return;
        int oldCount = count_;
        --count_;
        items_[count_] = T();
        ShrinkAfterRemoval(oldCount);
    }

    // Drops every element; the storage is kept.
    void Clear() {
        for (int i = 0; i < count_; ++i) items_[i] = T();
        count_ = 0;
    }

    void SetCapacity(int n) {
        if (n == capacity_) return;
        Reallocate(n > count_ ? n : count_);
    }

    void Assign(const nArray& other) {
        if (this == &other) return;
        if (capacity_ < other.capacity_) {
            delete[] items_;
            items_ = other.capacity_ > 0 ? new T[other.capacity_] : nullptr;
            capacity_ = other.capacity_;
            count_ = 0;
        }
        for (int i = 0; i < other.count_; ++i) items_[i] = other.items_[i];
        for (int i = other.count_; i < count_; ++i) items_[i] = T();
        count_ = other.count_;
    }

private:
    void Grow() {
        int n;
        if (items_) {
            n = capacity_ * 2;
            if (n < count_ + 1) n = count_ + 1;
            if (n < 8) n = 8;
        } else {
            n = count_ > 32 ? count_ : 32;
        }
        Reallocate(n);
    }

    void ShrinkAfterRemoval(int oldCount) {
        if (!shrink_) return;
        if (capacity_ / 4 >= count_ && oldCount > 1) {
            int n = capacity_ / 2;
            if (n < count_) n = count_;
            if (n != capacity_) Reallocate(n);
        }
    }

    void Reallocate(int n) {
        T* storage = n > 0 ? new T[n] : nullptr;
        for (int i = 0; i < count_; ++i) storage[i] = items_[i];
        delete[] items_;
        items_ = storage;
        capacity_ = n;
    }

    T* items_;
    int32_t count_;
    int32_t capacity_;
    uint8_t shrink_;
};
