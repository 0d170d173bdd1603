// Size lists as people type them on the command line: "16,32,48".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace icogen::cli {

// A comma-separated list of sizes: each a decimal from 1 to `maxSide` without leading zeros,
// none twice, in the order given. None for anything else (an empty list or item, a sign, spaces,
// a size out of range, a duplicate).
std::optional<std::vector<std::uint32_t>> parseSizeList(std::string_view text,
                                                        std::uint32_t maxSide);

}  // namespace icogen::cli
