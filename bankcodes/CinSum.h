#pragma once

#include <cstddef>

// The weighted sum behind the CIN, by whichever path the processor runs
// fastest. Every path gives the same answer; tests run them all.
namespace BkUtils::CinSum {

enum class Path {
    Scalar, // every processor
    Ssse3, // sixteen characters at a time, the weights looked up by pshufb
    Avx2, // the body in one 256-bit vector, the account in AVX's encoding
};

// Whether this build and this processor can run path.
bool Runs(Path path) noexcept;

// The sum over the 22 characters after the CIN (ABI and CAB, which must be
// digits, then the account, digits or capitals "A"-"Z"): the odd-position
// weight at positions 2, 4 ... 22 of the BBAN, the character's value at 3, 5
// ... 23; -1 when a character is not allowed where it stands. body must hold
// 22 readable bytes.
int Body(const char* body, Path path) noexcept;
int Body(const char* body) noexcept; // by the fastest path

// The same over the twelve characters of an account alone (positions 12-23
// of the BBAN). account must hold 12 readable bytes.
int Account(const char* account, Path path) noexcept;
int Account(const char* account) noexcept; // by the fastest path

} // namespace BkUtils::CinSum
