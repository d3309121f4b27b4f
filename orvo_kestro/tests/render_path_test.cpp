/*
 * Follows recorded path commands into native paths by reading back the calls the fake engine
 * logged. Commands wait in an FFIRenderPath until renderPath() encodes them into appendCommands
 * batches and makeRenderPath turns those into a handle; later calls reuse that handle until new
 * commands arrive. Replacement, reset, restart, dispose and destruction are followed through the
 * same log and the count of live handles. The paths are locals of the test bodies, destroyed
 * before TearDown runs, so a second release by a destructor would still show up as a fault there.
 */
#include "fake_engine_test.hpp"
#include "param_name.hpp"
#include "src/orvo_renderer_ffi.hpp"

#include <string>

namespace kestro::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using RenderPathTest = FakeEngineTest;

// The first argument of an appendCommands call is its number of commands; std::get throws if it
// was logged as another type.
std::vector<uint64_t> batchCounts() {
    std::vector<uint64_t> counts;
    for (const Call& c : fake().callsNamed("appendCommands")) {
        counts.push_back(std::get<uint64_t>(c.args[0]));
    }
    return counts;
}

std::vector<size_t> batchSizes() {
    std::vector<size_t> sizes;
    for (const Call& c : fake().callsNamed("appendCommands")) {
        sizes.push_back(c.bytes.size());
    }
    return sizes;
}

// A close takes 1 byte and a line-to 9: one code byte and two 4-byte floats. The two vectors run
// in parallel, one entry per expected batch, so counts {113, 87} go with sizes {1017, 783}.
struct BatchCase {
    std::string name;
    int closesBefore;
    int lineTos;
    int closesAfter;
    std::vector<uint64_t> counts;
    std::vector<size_t> sizes;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name on failure instead
// of a dump of the struct's bytes.
void PrintTo(const BatchCase& c, std::ostream* os) {
    *os << c.name;
}

class PathBatching : public FakeEngineTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(PathBatching, BatchesNeverExceed1023Bytes) {
    const BatchCase& c = GetParam();
    FFIRenderPath path;
    for (int i = 0; i < c.closesBefore; ++i) {
        path.close();
    }
    for (int i = 0; i < c.lineTos; ++i) {
        path.lineTo(i, -i);
    }
    for (int i = 0; i < c.closesAfter; ++i) {
        path.close();
    }
    const uint64_t native = path.renderPath();
    EXPECT_EQ(batchCounts(), c.counts);
    EXPECT_EQ(batchSizes(), c.sizes);
    // The batches must join into one native path, with no command lost or doubled at a boundary.
    EXPECT_EQ(fake().pathCommands(native).size(),
              static_cast<size_t>(c.closesBefore + c.lineTos + c.closesAfter));
}

// A command is not split across batches. 113 line-tos take 1017 bytes and a 114th would reach
// 1026, so it opens the next batch. After 1014 closes a line-to ends at exactly 1023 and stays;
// after 1015 it would end at 1024, so the first batch goes out 8 bytes short.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathBatching,
    ::testing::Values(BatchCase{"200 line-tos", 0, 200, 0, {113, 87}, {1017, 783}},
                      BatchCase{"113 line-tos fill one batch", 0, 113, 0, {113}, {1017}},
                      BatchCase{"1023 closes fit one batch", 1023, 0, 0, {1023}, {1023}},
                      BatchCase{"the 1024th close starts a second", 1024, 0, 0, {1023, 1}, {1023, 1}},
                      BatchCase{"a line-to ending at byte 1023 stays", 1014, 1, 0, {1015}, {1023}},
                      BatchCase{"a line-to ending at byte 1024 moves on", 1015, 1, 0, {1015, 1}, {1015, 9}},
                      BatchCase{"2500 closes", 2500, 0, 0, {1023, 1023, 454}, {1023, 1023, 454}}),
    [](const auto& testCase) { return wendo::testing::paramName(testCase.param.name); });

// Two 9-byte commands and a 1-byte close make one 19-byte batch, with no padding to align the
// floats. Coordinates arrive as doubles and are narrowed, so 0.1 is expected as 0.1f.
TEST_F(RenderPathTest, EncodesCodesAndFloatPointsBackToBack) {
    FFIRenderPath path;
    path.moveTo(1.5, -2.0);
    path.lineTo(0.1, 1e300);
    path.close();
    const uint64_t native = path.renderPath();

    std::vector<uint8_t> expected{0};
    for (float v : {1.5f, -2.0f}) {
        const auto b = bytesOf(v);
        expected.insert(expected.end(), b.begin(), b.end());
    }
    expected.push_back(1);
    for (float v : {0.1f, static_cast<float>(1e300)}) {
        const auto b = bytesOf(v);
        expected.insert(expected.end(), b.begin(), b.end());
    }
    expected.push_back(5);
    EXPECT_THAT(fake().calls(),
                ElementsAre(Call{"appendCommands", {uint64_t{3}}, expected}, Call{"makeRenderPath", {}}));
    EXPECT_EQ(
        fake().pathCommands(native),
        (std::vector<PathCommand>{{0, {1.5f, -2.0f}}, {1, {0.1f, static_cast<float>(1e300)}}, {5, {}}}));
    // Encoding also empties the path's own buffers, so the same commands cannot be sent twice.
    EXPECT_THAT(path.commands(), IsEmpty());
    EXPECT_THAT(path.points(), IsEmpty());
}

TEST_F(RenderPathTest, PathWithoutCommandsHasNoNativePathAndCostsNothing) {
    FFIRenderPath path;
    EXPECT_EQ(path.pointer(), 0u);
    EXPECT_EQ(path.renderPath(), 0u);
    path.dispose();
    EXPECT_THAT(fake().calls(), IsEmpty());
}

TEST_F(RenderPathTest, DrawnAgainWithoutNewCommandsReusesTheNativePath) {
    FFIRenderPath path;
    path.moveTo(0, 0);
    path.lineTo(10, 0);
    const uint64_t first = path.renderPath();
    fake().clearCalls();
    EXPECT_EQ(path.renderPath(), first);
    EXPECT_THAT(fake().calls(), IsEmpty());
}

// The replacement holds just what was recorded since the last encoding: the line to (20, 5),
// without the earlier move and line.
TEST_F(RenderPathTest, NewCommandsReplaceTheNativePathNeverExtendIt) {
    FFIRenderPath path;
    path.moveTo(0, 0);
    path.lineTo(10, 0);
    const uint64_t first = path.renderPath();
    fake().clearCalls();

    path.lineTo(20, 5);
    const uint64_t second = path.renderPath();
    EXPECT_NE(second, first);
    EXPECT_THAT(fake().callNames(), ElementsAre("appendCommands", "deleteRenderPath", "makeRenderPath"));
    EXPECT_EQ(fake().callsNamed("deleteRenderPath")[0].args, std::vector<Arg>{first});
    EXPECT_EQ(fake().pathCommands(second), (std::vector<PathCommand>{{1, {20, 5}}}));
    EXPECT_FALSE(fake().isLive(first));
}

// reset() clears the commands still waiting but leaves the native path alone, so renderPath()
// finds nothing to encode and returns the old handle.
TEST_F(RenderPathTest, ResetAfterEncodingKeepsTheOldOutline) {
    FFIRenderPath path;
    path.moveTo(0, 0);
    path.lineTo(10, 0);
    const uint64_t native = path.renderPath();
    path.reset();
    EXPECT_EQ(path.renderPath(), native);
    // Reset also drops commands that were never encoded.
    path.lineTo(1, 1);
    path.reset();
    EXPECT_EQ(path.renderPath(), native);
    EXPECT_EQ(fake().pathCommands(native).size(), 2u);
    EXPECT_EQ(fake().callsNamed("makeRenderPath").size(), 1u);
}

// The empty path is a real handle made by the constructor, so it has to be released when the first
// encoding replaces it.
TEST_F(RenderPathTest, StartEmptyMakesAnEmptyNativePathThatTheFirstEncodingReplaces) {
    FFIRenderPath path(true);
    const uint64_t empty = path.pointer();
    EXPECT_NE(empty, 0u);
    EXPECT_THAT(fake().callNames(), ElementsAre("makeEmptyRenderPath"));
    EXPECT_EQ(path.renderPath(), empty);

    path.moveTo(1, 2);
    EXPECT_NE(path.renderPath(), empty);
    EXPECT_FALSE(fake().isLive(empty));
}

TEST_F(RenderPathTest, RestartEmptyDropsPendingCommandsAndSwapsInANewEmptyNativePath) {
    FFIRenderPath path(true);
    const uint64_t first = path.pointer();
    path.moveTo(1, 2); // pending, never encoded
    fake().clearCalls();
    path.restartEmpty();
    EXPECT_THAT(fake().callNames(), ElementsAre("deleteRenderPath", "makeEmptyRenderPath"));
    EXPECT_FALSE(fake().isLive(first));
    EXPECT_NE(path.pointer(), 0u);
    EXPECT_TRUE(path.commands().empty());
    EXPECT_EQ(path.renderPath(), path.pointer()); // nothing left to encode
    EXPECT_EQ(fake().liveCount(), 1u);

    // A disposed path starts again too.
    path.dispose();
    path.restartEmpty();
    EXPECT_NE(path.pointer(), 0u);
    path.dispose();
    EXPECT_EQ(fake().liveCount(), 0u);
}

// With a native path held, dispose() still encodes what is pending: the empty path gives way to a
// new one, which is then released at once. Hence two deletes, for two different handles.
TEST_F(RenderPathTest, DisposeBuildsPendingCommandsThenReleasesOnce) {
    FFIRenderPath path(true);
    const uint64_t empty = path.pointer();
    path.moveTo(1, 2);
    fake().clearCalls();
    path.dispose();
    // An ASSERT, because the lines below index calls()[1] and calls()[3] and need all four calls
    // to be there.
    ASSERT_THAT(fake().callNames(),
                ElementsAre("appendCommands", "deleteRenderPath", "makeRenderPath", "deleteRenderPath"));
    EXPECT_EQ(fake().calls()[1].args, std::vector<Arg>{empty});
    const uint64_t released = std::get<uint64_t>(fake().calls()[3].args[0]);
    EXPECT_EQ(fake().pathCommands(released), (std::vector<PathCommand>{{0, {1, 2}}}));
    EXPECT_EQ(path.pointer(), 0u);
    EXPECT_EQ(fake().liveCount(), 0u);

    fake().clearCalls();
    path.dispose();
    EXPECT_THAT(fake().calls(), IsEmpty());
}

// Unlike a path that already holds a handle, this one drops its pending move without encoding it.
TEST_F(RenderPathTest, DisposeWithoutANativePathMakesNoCall) {
    FFIRenderPath path;
    path.moveTo(1, 2);
    path.dispose();
    EXPECT_THAT(fake().calls(), IsEmpty());
}

TEST_F(RenderPathTest, DestructorReleasesTheHeldNativePath) {
    {
        auto path = Renderer::makePath(true);
        path->moveTo(0, 0);
        static_cast<FFIRenderPath&>(*path).renderPath();
        EXPECT_EQ(fake().liveCount(), 1u);
    }
    EXPECT_EQ(fake().liveCount(), 0u);
    {
        FFIRenderPath disposed(true);
        disposed.dispose();
    }
    // Three deletes: the first empty path when the encoding replaced it, its successor in the
    // destructor, and the second empty path in dispose(). The destructor that runs after dispose()
    // adds none.
    EXPECT_EQ(fake().callsNamed("deleteRenderPath").size(), 3u);
}

} // namespace
} // namespace kestro::testing
