// VArray: the growable array of plain records that holds most of the program's
// variable-length data. Slots are copied bit for bit when the block grows and are
// never constructed or destroyed, so T must be trivially copyable.
#pragma once

#include <cstdlib>
#include <cstring>
#include <type_traits>

// Reports a caller's misuse of a VArray (index past the capacity, pop of an empty
// array). The message is traced and the process stops: such a fault never yields
// an element.
[[noreturn]] void VArrayFault(const char* message);

template <typename T>
class VArray {
    static_assert(std::is_trivially_copyable_v<T>, "VArray holds plain records only");

public:
    int count = 0;
    int capacity = 0;
    T* data = nullptr;

    VArray() = default;
    explicit VArray(int initialCapacity) { Reserve(initialCapacity); }
    VArray(const VArray& other) { *this = other; }
    VArray& operator=(const VArray& other)
    {
        if (this != &other) {
            Reset();
            Reserve(other.count);
            if (other.count > 0) std::memcpy(static_cast<void*>(data), other.data, sizeof(T) * other.count);
            count = other.count;
        }
        return *this;
    }
    VArray(VArray&& other) noexcept : count(other.count), capacity(other.capacity), data(other.data)
    {
        other.count = other.capacity = 0;
        other.data = nullptr;
    }
    VArray& operator=(VArray&& other) noexcept
    {
        if (this != &other) {
            std::free(data);
            count = other.count;
            capacity = other.capacity;
            data = other.data;
            other.count = other.capacity = 0;
            other.data = nullptr;
        }
        return *this;
    }
    ~VArray() { std::free(data); }

    // A new slot at the end; its contents are undefined until the caller fills it.
    T* Push()
    {
        if (count >= capacity) Grow(((capacity + 8) * 3) / 2);
        return &data[count++];
    }
    void Push(const T& value) { *Push() = value; }

    // The element at index; an index at or past count but below the capacity
    // extends count to index + 1.
    T& At(int index)
    {
        if (index < 0 || index >= capacity) VArrayFault("array index out of bounds");
        if (index >= count) count = index + 1;
        return data[index];
    }
    T& operator[](int index) { return At(index); }

    T Pop()
    {
        if (count <= 0) VArrayFault("varray<T>.Pop() empty stack");
        return data[--count];
    }

    // Makes room for at least n slots without changing count.
    void Reserve(int n)
    {
        if (n > capacity) Grow(n);
    }
    void Reset() { count = 0; }
    int Count() const { return count; }
    bool Empty() const { return count == 0; }
    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }

private:
    void Grow(int newCapacity)
    {
        T* block = static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(newCapacity)));
        if (!block) VArrayFault("out of memory");
        if (count > 0) std::memcpy(static_cast<void*>(block), data, sizeof(T) * count);
        std::free(data);
        data = block;
        capacity = newCapacity;
    }
};
