#pragma once

#include "IbanRegistryData.h"

#include <string_view>

namespace BkUtils {

// Whether bban passes the national check digits of country, a row of
// IbanRegistryTable. bban has the country's length and fits its structure
// (the class test has run). True for every country without such a rule.
// For Italy and San Marino, cin receives the CIN the rest of the BBAN calls
// for when it differs.
bool NationalDigitsHold(const IbanCountry& country, std::string_view bban, char& cin) noexcept;

} // namespace BkUtils
