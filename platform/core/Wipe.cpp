#include "platform/core/Wipe.h"

#include <string.h>

#include <utility>

void SecureWipe(void* data, std::size_t size) noexcept
{
    if (data != nullptr && size > 0)
        explicit_bzero(data, size);
}

void SecureWipe(std::string& text) noexcept
{
    SecureWipe(text.data(), text.capacity());
    text.clear();
}

void AssignSecret(std::string& Field, std::string Value) noexcept
{
    SecureWipe(Field);
    Field = std::move(Value);
    SecureWipe(Value); // a short text was copied, and its bytes are still here
}
