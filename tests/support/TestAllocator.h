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

// While it lives, the Nth call of operator new from its making on (counting from 1) made by the
// program's own code raises std::bad_alloc; the others allocate. Calls from shared libraries
// (Qt, the C++ library's compiled part) are not counted and never fail: Qt's code keeps what it
// was building when an allocation fails. Memory from malloc is not counted either.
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

