#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// A property that every input must keep. A broken one prints what broke and
// aborts, which libFuzzer records as a finding with the input that caused it.
inline void Require(bool holds, const char* property, const std::string& input)
{
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\ninput (%zu bytes):", property, input.size());
    for (const unsigned char c : input)
        std::fprintf(stderr, " %02x", c);
    std::fprintf(stderr, "\n");
    std::abort();
}
