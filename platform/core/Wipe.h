#pragma once
// Overwrites memory that held a secret in a way the optimiser may not remove.

#include <cstddef>
#include <memory>
#include <string>

void SecureWipe(void* data, std::size_t size) noexcept;

// Wipes the string's whole buffer (capacity included), then empties it.
void SecureWipe(std::string& text) noexcept;

// Field := Value, the field's former text wiped first: a plain assignment may free the old
// buffer as it was (a move hands it to the temporary, a longer copy reallocates).
void AssignSecret(std::string& Field, std::string Value) noexcept;

// The standard allocator, wiping what it gives back: for a string of secrets, whose growth
// leaves its old buffers behind, or a container of them, whose growth copies short texts (held
// inside the string itself) out of the storage it then frees.
template <class T> struct TWipingAllocator
{
    using value_type = T;
    TWipingAllocator() = default;
    template <class U> TWipingAllocator(const TWipingAllocator<U>&) noexcept {}

    T* allocate(std::size_t Count) { return std::allocator<T>().allocate(Count); }
    void deallocate(T* Storage, std::size_t Count) noexcept
    {
        SecureWipe(Storage, Count * sizeof(T));
        std::allocator<T>().deallocate(Storage, Count);
    }
    template <class U> bool operator==(const TWipingAllocator<U>&) const noexcept { return true; }
};
