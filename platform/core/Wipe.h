#pragma once
// Overwrites memory that held a secret in a way the optimiser may not remove.

#include <cstddef>
#include <string>

void SecureWipe(void* data, std::size_t size) noexcept;

// Wipes the string's whole buffer (capacity included), then empties it.
void SecureWipe(std::string& text) noexcept;
