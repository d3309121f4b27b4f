// The property table's rules agree between the reader's validation and the runtime's pose: a keyed
// property the reader accepts is bound to a slot, and one it refuses is ignored by a model built in
// code, for every property on every kind of node and paint index.

#include "format/model_validation.hpp"
#include "pose.hpp"
#include "test_models.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orvo::runtime {
namespace {

using model::GeometryKind;
using model::Property;

struct NodeCase {
    const char* name;
    model::Node node;
};

model::Node shapeOf(GeometryKind kind) {
    model::Node node = testing::rectangle("shape", -1, 4, 4, 0xFF00FF00);
    node.geometry.kind = kind;
    node.geometry.sides = 3;
    if (kind == GeometryKind::path) {
        node.geometry.path.verbs = {model::PathVerb::move, model::PathVerb::line, model::PathVerb::close};
        node.geometry.path.points = {{0, 0}, {4, 4}};
    }
    return node;
}

TEST(PropertyTable, TheReaderAcceptsExactlyWhatThePoseBinds) {
    const NodeCase nodes[] = {
        {"group", testing::group("group")},
        {"path", shapeOf(GeometryKind::path)},
        {"rectangle", shapeOf(GeometryKind::rectangle)},
        {"ellipse", shapeOf(GeometryKind::ellipse)},
        {"polygon", shapeOf(GeometryKind::polygon)},
        {"text", testing::textRun("text", "hi")},
    };
    for (size_t p = 0; p < model::kPropertyCount; ++p) {
        for (const NodeCase& node : nodes) {
            for (uint32_t paintIndex : {0u, 1u}) {
                model::Artboard artboard;
                artboard.name = "a";
                artboard.width = 10;
                artboard.height = 10;
                artboard.nodes = {node.node};
                model::KeyedProperty keyed;
                keyed.node = 0;
                keyed.property = Property(p);
                keyed.paintIndex = paintIndex;
                keyed.keyframes = {testing::key(0, 1)};
                artboard.animations.push_back(model::Animation{"anim", 1, model::LoopMode::oneShot, {keyed}});
                const bool accepted = format::validateArtboard(artboard) == format::LoadError::none;
                const bool bound = Pose(artboard).slotOf(0, 0) >= 0;
                EXPECT_EQ(accepted, bound)
                    << model::kPropertyInfo[p].name << " on a " << node.name << ", paint " << paintIndex;
            }
        }
    }
}

} // namespace
} // namespace orvo::runtime
