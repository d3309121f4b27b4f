/*
 * Checks that engine functions are found by name in an installed symbol table and cached, that a
 * failed lookup ends the process with a message, and that the string and buffer helpers behind the
 * calls keep their promises. The symbol table is shared by the whole process.
 */
#include "fake_engine_test.hpp"
#include "src/native_functions.hpp"

#include <cstring>

namespace kestro::testing {
namespace {

using ::testing::ElementsAre;

// Counts from two functions with the same signature show which one a cached lookup really reached.
int firstCalls = 0;
int secondCalls = 0;
void first() {
    ++firstCalls;
}
void second() {
    ++secondCalls;
}

TEST(NativeLibrary, LooksEachNameUpOnceAndCachesIt) {
    native::Symbol table[] = {{"flush", reinterpret_cast<void*>(&first)}};
    native::installSymbolTable(table, 1);
    native::flush();
    // A changed entry is not seen: the first call cached the function.
    table[0].function = reinterpret_cast<void*>(&second);
    native::flush();
    EXPECT_EQ(firstCalls, 2);
    EXPECT_EQ(secondCalls, 0);
    // Installing a table again drops the cache.
    native::installSymbolTable(table, 1);
    native::flush();
    EXPECT_EQ(secondCalls, 1);
    // The table above is a local array, so the fake's table goes back in before it leaves scope.
    fake().install();
}

using NativeLibraryDeathTest = FakeEngineTest;

// The statement runs in a child process, so the table without flush never reaches the later tests.
TEST_F(NativeLibraryDeathTest, MissingFunctionStopsWithItsName) {
    EXPECT_DEATH(
        {
            fake().install("flush");
            native::flush();
        },
        "^orvo_kestro: the engine has no native function \"flush\"\n$");
}

TEST_F(NativeLibraryDeathTest, MissingTableStopsWithTheFunctionName) {
    EXPECT_DEATH(
        {
            native::installSymbolTable(nullptr, 0);
            native::save();
        },
        "^orvo_kestro: no engine symbol table installed \\(looking up native function \"save\"\\)\n$");
}

TEST(NativeLibrary, TextBecomesZeroTerminatedUtf8) {
    const native::NativeString text("Zombie \xC3\xA9");
    // Seven ASCII bytes including the space, plus two for the accented letter, make nine.
    EXPECT_EQ(std::strlen(text.get()), 9u);
    EXPECT_STREQ(text.get(), "Zombie \xC3\xA9");
    const native::NativeString empty("");
    EXPECT_STREQ(empty.get(), "");
}

TEST(NativeLibrary, SharedBuffersAreAllocatedOnceAndKept) {
    float* query = native::floatQueryBuffer();
    uint8_t* scratch = native::scratchBuffer();
    EXPECT_NE(query, nullptr);
    EXPECT_NE(scratch, nullptr);
    EXPECT_EQ(native::floatQueryBuffer(), query);
    EXPECT_EQ(native::scratchBuffer(), scratch);
}

} // namespace
} // namespace kestro::testing
