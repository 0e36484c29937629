#pragma once
// Global operator new and delete over malloc and free, for tests that look at what is
// allocated and freed. Linking this replaces the program's own.

// Watches the memory given back through operator delete (the standard library's strings among
// it) for a text that should have been wiped before it was freed. Watched while it lives; one
// at a time. Secret must outlive it. A cleared string keeps all but its first byte, so watch a
// piece of a secret that does not start with the secret.
class TFreedSecretWatch
{
public:
    explicit TFreedSecretWatch(const char* Secret);
    ~TFreedSecretWatch();
    TFreedSecretWatch(const TFreedSecretWatch&) = delete;
    TFreedSecretWatch& operator=(const TFreedSecretWatch&) = delete;

    // Whether a block freed since it was made held the secret.
    bool FreedUnwiped() const;
};

// While it lives, the Nth call of operator new from its making on (counting from 1) raises
// std::bad_alloc; the others allocate. Only memory from operator new: malloc is not counted.
class TFailingAllocation
{
public:
    explicit TFailingAllocation(long N);
    ~TFailingAllocation();
    TFailingAllocation(const TFailingAllocation&) = delete;
    TFailingAllocation& operator=(const TFailingAllocation&) = delete;

    // Whether the Nth allocation came (and failed).
    bool Failed() const;
};
