#pragma once

// Command-line options from one table per tool: each row names an option, the value it takes (if
// any), its help text and what it does to the tool's options, so that the parsing, the usage and
// the help never disagree. A row's `apply` refuses a bad value with a Status saying why.

#include "wendo/result.hpp"

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace wendo {

template <typename Options>
struct Option {
    const char* name;      // "--size"
    const char* shortName; // "-h", or nullptr
    const char* value;     // what the value is called ("WxH"), or nullptr for a flag
    const char* help;      // may hold newlines; later lines are indented under the first
    std::function<Status(Options&, std::string_view value)> apply;
};

template <typename Options>
using OptionTable = std::vector<Option<Options>>;

// Applies argv[1..] to `options` through `table`; an argument that is not an option goes to
// `operand` (which refuses it when the tool takes none). Fails with the first bad argument's reason.
template <typename Options>
Status parseOptions(int argc, const char* const* argv, const OptionTable<Options>& table, Options& options,
                    const std::function<Status(Options&, std::string_view)>& operand) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.size() < 2 || arg[0] != '-') {
            if (Status taken = operand(options, arg); !taken) {
                return taken;
            }
            continue;
        }
        const Option<Options>* row = nullptr;
        for (const Option<Options>& candidate : table) {
            if (arg == candidate.name || (candidate.shortName != nullptr && arg == candidate.shortName)) {
                row = &candidate;
            }
        }
        if (row == nullptr) {
            return fail("unknown option " + std::string(arg));
        }
        std::string_view value;
        if (row->value != nullptr) {
            if (i + 1 >= argc) {
                return fail(std::string(arg) + " needs " + row->value);
            }
            value = argv[++i];
        }
        if (Status applied = row->apply(options, value); !applied) {
            return applied;
        }
    }
    return {};
}

// One line per option (more when its help has newlines), the help starting in column `column`.
template <typename Options>
void printOptions(std::ostream& out, const OptionTable<Options>& table, size_t column = 24) {
    for (const Option<Options>& row : table) {
        std::string left = "  ";
        if (row.shortName != nullptr) {
            left += std::string(row.shortName) + ", ";
        }
        left += row.name;
        if (row.value != nullptr) {
            left += std::string(" ") + row.value;
        }
        out << left
            << (left.size() + 1 < column ? std::string(column - left.size(), ' ')
                                         : "\n" + std::string(column, ' '));
        for (const char* c = row.help; *c != '\0'; ++c) {
            out << *c;
            if (*c == '\n') {
                out << std::string(column, ' ');
            }
        }
        out << "\n";
    }
}

} // namespace wendo
