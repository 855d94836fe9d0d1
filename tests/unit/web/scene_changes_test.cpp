// The objects the page highlights after a command: those drawn differently than before.
#include <gtest/gtest.h>

#include "hostsim/web/scene_changes.h"

namespace {

using qvsim::Scene;
using qvsim::Shape;
using qvsim::ShapeRole;

Shape box(const char* handle, double x)
{
    Shape s;
    s.role = ShapeRole::TextBox;
    s.handle = handle;
    s.kind = "TEXT";
    s.path = qvsim::polygonPath({{x, 0}, {x + 10, 0}, {x + 10, 2}, {x, 2}});
    return s;
}

Shape cross(const char* handle, double x)
{
    Shape s;
    s.role = ShapeRole::JustPoint;
    s.handle = handle;
    s.at = {x, 0};
    return s;
}

TEST(SceneChanges, NamesWhatMovedGrewOrAppeared)
{
    Scene before, now;
    before.shapes = {box("A", 0), cross("A", 0), box("B", 20), cross("B", 20), box("C", 40), box("D", 60)};
    now.shapes = {box("A", 0), cross("A", 0),   // unchanged
                  box("B", 20), cross("B", 25),  // only its justification point moved
                  box("C", 41),                  // moved
                  box("E", 80),                  // added
                  Shape{}};                      // no handle: never named
    // D was erased: nothing of it is left to highlight.
    EXPECT_EQ(qvsim::changedHandles(before, now), (std::set<std::string>{"B", "C", "E"}));
    EXPECT_TRUE(qvsim::changedHandles(now, now).empty());
}

}  // namespace
