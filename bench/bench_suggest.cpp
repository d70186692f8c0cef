// The likely intended IBANs for mistyped ones: time per wrong IBAN (mean
// and worst) on a shuffled mix of 4,096 single slips of IBANs of every
// registry country, and for each country and kind of slip how often the
// original is the first candidate and how many candidates there are.
// usage: bench_suggest [ROUNDS]
#include "IbanRegistry.h"
#include "IbanSuggest.h"
#include "RealIbans.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const Kinds[] = {"replace", "swap", "insert", "remove"};

struct Slip {
    std::string text, original, country;
    int kind;
};

std::vector<Slip> Slips(std::size_t count)
{
    std::vector<std::string> originals;
    for (const BkUtils::IbanCountry& row : BkUtils::IbanRegistryTable)
        originals.emplace_back(row.example);
    for (const RealIban& real : RealIbans)
        originals.emplace_back(real.iban);
    const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::mt19937 random(20261219);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    std::vector<Slip> slips;
    while (slips.size() < count) {
        const std::string& o = originals[pick(originals.size())];
        const int kind = static_cast<int>(pick(4));
        std::string s = o;
        const std::size_t at = pick(o.size());
        if (kind == 0)
            s[at] = alphabet[pick(alphabet.size())];
        else if (kind == 1 && at + 1 < o.size())
            std::swap(s[at], s[at + 1]);
        else if (kind == 2)
            s.insert(at, 1, alphabet[pick(alphabet.size())]);
        else if (kind == 3)
            s.erase(at, 1);
        if (BkUtils::CheckIbanRegistry(s).Correct())
            continue;
        slips.push_back({s, o, o.substr(0, 2), kind});
    }
    std::shuffle(slips.begin(), slips.end(), random);
    return slips;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::vector<Slip> slips = Slips(4096);
    using Clock = std::chrono::steady_clock;

    // The mean from whole passes, the best of the rounds; the worst input:
    // the slowest of each text's best call, so that a pause of the machine
    // is not taken for it.
    double bestMean = 1e30;
    std::vector<double> fastest(slips.size(), 1e30);
    std::size_t sink = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        for (const Slip& s : slips)
            sink += BkUtils::SuggestIbans(s.text).total;
        const double mean = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / slips.size();
        bestMean = std::min(bestMean, mean);
        for (std::size_t i = 0; i < slips.size(); ++i) {
            const auto t0 = Clock::now();
            sink += BkUtils::SuggestIbans(slips[i].text).total;
            fastest[i] = std::min(fastest[i], std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
    }
    const std::size_t worst
        = static_cast<std::size_t>(std::max_element(fastest.begin(), fastest.end()) - fastest.begin());
    std::printf("%zu wrong IBANs: mean %.2f µs, worst %.2f µs a call (%s) [%zu]\n", slips.size(), bestMean,
        fastest[worst], slips[worst].text.c_str(), sink % 10);

    // Per country and per kind: the original first, and candidates in all.
    struct Tally {
        std::size_t slips = 0, first = 0, among = 0, candidates = 0;
    };
    std::map<std::string, Tally> byCountry;
    Tally byKind[4];
    std::vector<BkUtils::IbanCandidate> all(256);
    for (const Slip& s : slips) {
        const BkUtils::IbanSuggestions got = BkUtils::SuggestIbans(s.text);
        const bool first = got.kept > 0 && got.best[0].Text() == s.original;
        const std::size_t n = BkUtils::FindIbanCandidates(s.text, all.data(), all.size());
        bool among = false;
        for (std::size_t i = 0; i < std::min(n, all.size()); ++i)
            among = among || all[i].Text() == s.original;
        for (Tally* t : {&byCountry[s.country], &byKind[s.kind]}) {
            ++t->slips;
            t->first += first;
            t->among += among;
            t->candidates += got.total;
        }
    }
    const auto row = [](const char* name, const Tally& t) {
        std::printf("| %-7s | %5zu | %5.1f %% | %5.1f %% | %5.2f |\n", name, t.slips, 100.0 * t.first / t.slips,
            100.0 * t.among / t.slips, static_cast<double>(t.candidates) / t.slips);
    };
    std::printf("\n| slip    | count | first   | among   | mean candidates |\n|---|---|---|---|---|\n");
    for (int k = 0; k < 4; ++k)
        row(Kinds[k], byKind[k]);
    std::printf("\n| country | count | first   | among   | mean candidates |\n|---|---|---|---|---|\n");
    for (const auto& [country, t] : byCountry)
        row(country.c_str(), t);
    return 0;
}
