/*
 * Keeps one watched text and one flag in globals that operator delete consults on each free.
 * Constructing a watch clears the flag and sets the text; destroying it stops the search but
 * leaves the flag.
 */
#include "support/FreedSecrets.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace {
const char* volatile WatchedSecret = nullptr;
volatile bool SecretFreedUnwiped = false;
} // namespace

void* operator new(std::size_t Size)
{
    if (void* p = std::malloc(Size == 0 ? 1 : Size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* P) noexcept
{
    const char* secret = WatchedSecret;
    // Searched before free, while the block is still readable, over its whole usable size.
    if (P != nullptr && secret != nullptr &&
        memmem(P, malloc_usable_size(P), secret, std::strlen(secret)) != nullptr)
        SecretFreedUnwiped = true;
    std::free(P);
}

void operator delete(void* P, std::size_t) noexcept
{
    operator delete(P);
}

TFreedSecretWatch::TFreedSecretWatch(const char* Secret)
{
    SecretFreedUnwiped = false;
    WatchedSecret = Secret;
}

TFreedSecretWatch::~TFreedSecretWatch()
{
    WatchedSecret = nullptr;
}

bool TFreedSecretWatch::FreedUnwiped() const
{
    return SecretFreedUnwiped;
}
