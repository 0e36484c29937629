#pragma once
// Watches the memory given back through operator delete (the standard library's strings among
// it) for a text that should have been wiped before it was freed. Linking this replaces the
// global operator new and delete with ones over malloc and free.

// Watched while it lives; one at a time. Secret must outlive it. A cleared string keeps all but
// its first byte, so watch a piece of a secret that does not start with the secret.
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
