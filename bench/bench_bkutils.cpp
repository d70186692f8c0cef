// Per-call cost of the check routines on a fixed mix of good and bad input.
// Run: build/bench/bench_bkutils
#include "BkUtils.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace {

const std::array<std::string, 8> Ibans = {
    "IT60X0542811101000000123456",
    "IT61X0542811101000000123456",
    "it60x0542811101000000123456",
    "IT60X0542811101000000123457",
    "FR1420041010050500013M02606",
    "IT60X05428111010000001234A6",
    "IT40S0542811101000000123456",
    "GR1601101250000000012300695",
};

const std::array<std::string, 8> Bbans = {
    "X0542811101000000123456",
    "Y0542811101000000123456",
    "L0000000000000000000000",
    "X05428111010000001234a6",
    "X054281110100000012345",
    "A0306909606100000063175",
    "00542811101000000123456",
    "X0542811101CC0012345678",
};

struct CinInput {
    int abi;
    int cab;
    std::string account;
};

const std::array<CinInput, 8> CinInputs = {{
    {5428, 11101, "000000123456"},
    {0, 0, "000000000000"},
    {3069, 9606, "100000063175"},
    {5428, 11101, "00000012345a"},
    {99999, 99999, "ZZZZZZZZZZZZ"},
    {5428, 11101, "00000012345"},
    {1030, 3200, "CC0012345678"},
    {200, 1600, "000101234567"},
}};

void BM_CheckIBAN(benchmark::State& state)
{
    const std::function<void(const std::string&)> noWarning;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BkUtils::CheckIBAN(Ibans[i++ % Ibans.size()], noWarning));
    }
}
BENCHMARK(BM_CheckIBAN);

void BM_CheckIBAN_Italian27(benchmark::State& state)
{
    const std::function<void(const std::string&)> noWarning;
    const std::string& iban = Ibans[0];
    for (auto _ : state) {
        benchmark::DoNotOptimize(BkUtils::CheckIBAN(iban, noWarning));
    }
}
BENCHMARK(BM_CheckIBAN_Italian27);

void BM_CheckBBAN(benchmark::State& state)
{
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BkUtils::CheckBBAN(Bbans[i++ % Bbans.size()]));
    }
}
BENCHMARK(BM_CheckBBAN);

void BM_ComputeCIN(benchmark::State& state)
{
    std::size_t i = 0;
    for (auto _ : state) {
        const CinInput& in = CinInputs[i++ % CinInputs.size()];
        benchmark::DoNotOptimize(BkUtils::ComputeCIN(in.abi, in.cab, in.account));
    }
}
BENCHMARK(BM_ComputeCIN);

} // namespace

BENCHMARK_MAIN();
