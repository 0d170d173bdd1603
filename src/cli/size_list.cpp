/*
 * Parses a comma-separated size list in one pass: each item is cut at the next comma, checked as a
 * plain decimal, then range- and duplicate-checked. The first bad item rejects the whole list.
 */
#include "cli/size_list.h"

#include <algorithm>
#include <charconv>

namespace icogen::cli {

std::optional<std::vector<std::uint32_t>> parseSizeList(std::string_view text,
                                                        std::uint32_t maxSide) {
    std::vector<std::uint32_t> sizes;
    while (true) {
        const auto comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        // Plain decimals: no sign, no spaces, no leading zero.
        if (item.empty() || item.size() > 4 || (item.size() > 1 && item[0] == '0') ||
            !std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        std::uint32_t value = 0;
        std::from_chars(item.data(), item.data() + item.size(), value);
        // "0" passes the digit rules but is rejected here, as is a repeat such as "16,32,16".
        if (value == 0 || value > maxSide ||
            std::find(sizes.begin(), sizes.end(), value) != sizes.end())
            return std::nullopt;
        sizes.push_back(value);
        // A trailing comma, as in "16,", leaves an empty last item, which the check above rejects.
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return sizes;
}

}  // namespace icogen::cli
