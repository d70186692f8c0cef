// Writes COUNT lines of the benchmark's IBAN list to standard output: the
// same list for the same COUNT and SEED.
// usage: gen_ibans COUNT [SEED]
#include "IbanSamples.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s COUNT [SEED]\n", argv[0]);
        return 2;
    }
    const unsigned long long count = std::strtoull(argv[1], nullptr, 10);
    Textbook::IbanSamples samples(argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1);
    std::string block;
    for (unsigned long long i = 0; i < count; ++i) {
        block += samples.Next();
        block += '\n';
        if (block.size() > (1 << 20)) {
            std::fwrite(block.data(), 1, block.size(), stdout);
            block.clear();
        }
    }
    std::fwrite(block.data(), 1, block.size(), stdout);
    return 0;
}
