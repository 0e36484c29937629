#include "platform/core/Wipe.h"

#include <string.h>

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
