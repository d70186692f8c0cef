// CheckBBAN on any bytes: true exactly when the text is 23 characters whose
// ABI and CAB are digits and ComputeCIN of its parts gives its first
// character; never reading past the text.
#include "BkUtils.h"
#include "Require.h"

#include <cstdint>
#include <memory>

namespace {

bool AllDigits(const std::string& s)
{
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bban(reinterpret_cast<const char*>(data), size);
    const bool result = BkUtils::CheckBBAN(bban);

    bool expected = false;
    if (bban.size() == 23 && AllDigits(bban.substr(1, 10))) {
        const int abi = std::stoi(bban.substr(1, 5));
        const int cab = std::stoi(bban.substr(6, 5));
        expected = BkUtils::ComputeCIN(abi, cab, bban.substr(11)) == bban.substr(0, 1);
    }
    Require(result == expected, "CheckBBAN agrees with ComputeCIN of the parts", bban);

    // The same characters followed by other bytes in the same buffer.
    std::string padded = bban + "X0542811101000000123456";
    padded.resize(bban.size());
    Require(BkUtils::CheckBBAN(padded) == result, "bytes after the text change nothing", bban);
    return 0;
}
