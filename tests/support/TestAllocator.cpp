/*
 * Replaces the global allocation operators so that tests can steer and observe them through
 * file-level state. Operator new counts down to one forced failure, while operator delete searches
 * blocks for a watched text. The two guard classes only set, read and reset that state.
 */
#include "support/TestAllocator.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

#include <dlfcn.h>

namespace {
const char* volatile WatchedSecret = nullptr;
volatile bool SecretFreedUnwiped = false;
long AllocationsToFailure = 0; // 0: none fails
bool AllocationFailed = false;
} // namespace

namespace {

// Whether Address lies in the program itself rather than in a shared library.
bool InThisProgram(void* Address)
{
    // Looked up once; the load base of this very function identifies the program's own image.
    static Dl_info self = [] {
        Dl_info info{};
        dladdr(reinterpret_cast<void*>(&InThisProgram), &info);
        return info;
    }();
    Dl_info info{};
    return dladdr(Address, &info) != 0 && info.dli_fbase == self.dli_fbase;
}

} // namespace

void* operator new(std::size_t Size)
{
    // The tests run left to right, so only the program's own calls lower the count. With 2, the
    // first call leaves 1 and allocates, the second reaches 0 and throws, and later ones find 0
    // and allocate.
    if (AllocationsToFailure > 0 && InThisProgram(__builtin_return_address(0)) && --AllocationsToFailure == 0) {
        AllocationFailed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(Size == 0 ? 1 : Size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* P) noexcept
{
    const char* secret = WatchedSecret;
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

TFailingAllocation::TFailingAllocation(long N)
{
    AllocationFailed = false;
    AllocationsToFailure = N;
}

TFailingAllocation::~TFailingAllocation()
{
    AllocationsToFailure = 0;
}

bool TFailingAllocation::Failed() const
{
    return AllocationFailed;
}

