#include "Cpu.h"

#include <array>

#if defined(__x86_64__) && !defined(RARERADA_NO_SIMD)
#define RARERADA_AVX2_BUILT 1
#endif

namespace BkUtils::Cpu {

namespace Detail {
constinit std::atomic<unsigned char> active {Unprobed};
} // namespace Detail

namespace {

bool ProcessorHasAvx2() noexcept
{
#ifdef RARERADA_AVX2_BUILT
    // The features are read by a constructor of the runtime's, which may not
    // have run yet when a static of ours is built.
    __builtin_cpu_init();
    // The fold counts letters with popcnt, which every AVX2 processor has,
    // but which has a feature bit of its own.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}

bool ProcessorHasAvx512() noexcept
{
#ifdef RARERADA_AVX2_BUILT
    // The masked byte loads of 256-bit vectors: BW for bytes, VL for 256 bits.
    return ProcessorHasAvx2() && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
#else
    return false;
#endif
}

Path Fastest() noexcept
{
    static const Path fastest = ProcessorHasAvx512() ? Path::Avx512 : ProcessorHasAvx2() ? Path::Avx2 : Path::Portable;
    return fastest;
}

} // namespace

bool Runs(Path path) noexcept
{
    switch (path) {
    case Path::Portable:
        return true;
    case Path::Avx2:
        return ProcessorHasAvx2();
    case Path::Avx512:
        return ProcessorHasAvx512();
    }
    return false;
}

std::span<const Path> Available() noexcept
{
    // Each path's processor has the features of the one before it.
    static constexpr std::array<Path, 3> all = {Path::Portable, Path::Avx2, Path::Avx512};
    return std::span<const Path>(all.data(), Runs(Path::Avx512) ? 3 : Runs(Path::Avx2) ? 2 : 1);
}

std::string_view Name(Path path) noexcept
{
    switch (path) {
    case Path::Avx2:
        return "avx2";
    case Path::Avx512:
        return "avx512";
    default:
        return "portable";
    }
}

Path Detail::Probe() noexcept
{
    const Path p = Fastest();
    active.store(static_cast<unsigned char>(p), std::memory_order_relaxed);
    return p;
}

bool Force(Path path) noexcept
{
    if (!Runs(path))
        return false;
    Detail::active.store(static_cast<unsigned char>(path), std::memory_order_relaxed);
    return true;
}

void Reset() noexcept
{
    Detail::active.store(static_cast<unsigned char>(Fastest()), std::memory_order_relaxed);
}

} // namespace BkUtils::Cpu
