/*
 * Checks the table that maps function names to addresses. The expected names come from expanding
 * the ORVO_NAMED_FUNCTIONS list into strings, and the table must hold that set without duplicates
 * or null addresses. Lookups by name are then compared with the real functions.
 */
#include "api/orvo_api.hpp"
#include "api/symbol_table.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace orvo::api {
namespace {

// Every name the game looks up.
#define ORVO_NAME(name, Result, parameters) #name,
const char* const kNames[] = {ORVO_NAMED_FUNCTIONS(ORVO_NAME)};
#undef ORVO_NAME

TEST(SymbolTable, PublishesExactlyTheNamedFunctions) {
    size_t count = 0;
    const Symbol* table = symbolTable(&count);
    ASSERT_NE(table, nullptr);
    std::set<std::string> published;
    for (size_t i = 0; i < count; ++i) {
        EXPECT_NE(table[i].function, nullptr) << table[i].name;
        // The set would silently merge a repeated name, so the result of the insert is checked.
        EXPECT_TRUE(published.insert(table[i].name).second) << "duplicate " << table[i].name;
    }
    const std::set<std::string> expected(std::begin(kNames), std::end(kNames));
    EXPECT_EQ(published, expected);
    // A fixed number, so a name added to or removed from the list also needs a change here.
    EXPECT_EQ(count, 44u);
    for (const char* name : kNames) {
        EXPECT_NE(findSymbol(name), nullptr) << name;
    }
}

TEST(SymbolTable, PointsAtTheFunctionsAndRefusesUnknownNames) {
    EXPECT_EQ(findSymbol("loadOrvoFile"), reinterpret_cast<void*>(&loadOrvoFile));
    EXPECT_EQ(findSymbol("componentSetLocalFromWorld"), reinterpret_cast<void*>(&componentSetLocalFromWorld));
    EXPECT_EQ(findSymbol("drawPath"), reinterpret_cast<void*>(&drawPath));
    EXPECT_EQ(findSymbol("loadFile"), nullptr);
    // Differs from a published name only in case, so matching must be case-sensitive.
    EXPECT_EQ(findSymbol("loadorvofile"), nullptr);
    EXPECT_EQ(findSymbol(""), nullptr);
    EXPECT_EQ(findSymbol(nullptr), nullptr);
}

} // namespace
} // namespace orvo::api
