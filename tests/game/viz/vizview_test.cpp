/*
 * Checks how a view sorts, draws, counts and clears its render lists, and what its base class
 * answers by default. The lists are filled by hand with raw pointers, so the tests keep the
 * objects alive for as long as the lists are used. Objects and render context write to one shared
 * log, which makes the order of draws and flushes between them comparable as a single sequence.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/viz/vizfixtures.h"

namespace VizTest
{
namespace
{
class CountingContext : public Viz::RenderContext
{
public:
    explicit CountingContext(Log& log) : m_log(log) {}
    void Flush() override { m_log.push_back("flush"); }

private:
    // Held by reference, so the log must outlive the context.
    Log& m_log;
};

// A test object of the given id whose bounds are a point at depth z before the camera.
std::unique_ptr<TestObject> At(Log& log, int32_t id, const char* name, float z)
{
    auto object = std::make_unique<TestObject>(id, ObjectSetup{.name = name}, log);
    // Minimum and maximum are the same point, so the extent of the bounds cannot shift the sort
    // depth away from z.
    object->SetBounds({{0.0f, 0.0f, z}, {0.0f, 0.0f, z}});
    return object;
}

std::vector<std::string> Names(const std::vector<Viz::Object*>& list)
{
    std::vector<std::string> names;
    for (const Viz::Object* object : list)
    {
        names.emplace_back(object->GetName());
    }
    return names;
}
}  // namespace

TEST(View, TranslucentListsSortBackToFrontAndEqualDepthsById)
{
    Log log;
    const auto nearObject = At(log, 4, "near", 5.0f);
    const auto farObject = At(log, 7, "far", 50.0f);
    const auto tieLow = At(log, 2, "tie2", 20.0f);
    const auto tieHigh = At(log, 9, "tie9", 20.0f);
    Viz::ViewRenderLists lists;
    // Given out of order, with the tie's higher id first, so that leaving the list alone could not
    // pass.
    lists.classes[8] = {nearObject.get(), tieHigh.get(), farObject.get(), tieLow.get()};
    lists.classes[9] = {tieHigh.get(), tieLow.get()};
    // The counterpart: class 0 is not a translucent list and must keep the order it was given.
    lists.classes[0] = {tieHigh.get(), tieLow.get()};
    Viz::View::SortTranslucentLists(Math::Camera(), lists);
    EXPECT_EQ(Names(lists.classes[8]), (std::vector<std::string>{"far", "tie2", "tie9", "near"}));
    EXPECT_EQ(Names(lists.classes[9]), (std::vector<std::string>{"tie2", "tie9"}));
    EXPECT_EQ(Names(lists.classes[0]), (std::vector<std::string>{"tie9", "tie2"}));
    // Sorting also stores the computed depth in the object.
    EXPECT_FLOAT_EQ(farObject->GetSortDepth(), 50.0f);
}

TEST(View, ListsDrawInClassOrderAndThePrePassLeavesOutUIAndTranslucency)
{
    Log log;
    CountingContext context(log);
    std::vector<std::unique_ptr<TestObject>> objects;
    Viz::ViewRenderLists lists;
    // One object for each class, named after its index, so the log shows which class was drawn.
    for (int32_t renderClass = 0; renderClass < Viz::kRenderClassCount; ++renderClass)
    {
        objects.push_back(At(log, renderClass, ("c" + std::to_string(renderClass)).c_str(),
                             10.0f + static_cast<float>(renderClass)));
        lists.classes[static_cast<size_t>(renderClass)].push_back(objects.back().get());
    }
    lists.animatorVisuals = {objects[1].get(), objects[7].get()};
    // The two animator visuals are also in the class lists and are not counted a second time.
    EXPECT_EQ(Viz::View::CountObjects(lists), 10u);

    Viz::View::RenderLists(Dictionary::Key::INVALID, lists, nullptr, &context);
    // The animator visuals come first, with the context and one flush after them. The class lists
    // follow from 3 on, without the context, so c7 appears twice and c0 and c2 not at all.
    EXPECT_EQ(log, (Log{"c1.Render+context", "c7.Render+context", "flush", "c3.Render", "c4.Render",
                        "c5.Render", "c6.Render", "c7.Render", "c8.Render", "c9.Render"}));
    log.clear();
    Viz::View::RenderDepthPrePass(lists, nullptr, &context);
    // Here classes 0 to 2 do draw, with a flush after each, and 6, 8 and 9 are left out. The
    // animator visuals add no draws of their own: c1 and c7 appear once.
    EXPECT_EQ(log,
              (Log{"c0.Render+context depthprepass", "flush", "c1.Render+context depthprepass",
                   "flush", "c2.Render+context depthprepass", "flush", "c3.Render depthprepass",
                   "c4.Render depthprepass", "c5.Render depthprepass", "c7.Render depthprepass"}));
    Viz::View::ClearLists(lists);
    EXPECT_EQ(Viz::View::CountObjects(lists), 0u);
    EXPECT_TRUE(lists.animatorVisuals.empty());
}

TEST(View, BaseAnswers)
{
    TestView view;
    Viz::CullVolume volume;
    // The qualified name calls the base class's version even where TestView overrides it.
    EXPECT_FALSE(view.Viz::View::GetCullVolume(volume));
    // The answer is false, yet the volume is filled, with one entry for each frustum plane.
    EXPECT_EQ(volume.size(), static_cast<size_t>(Math::Frustum::kPlaneCount));
    // Comparing addresses shows that the view hands out the camera's own frustum and not a copy.
    EXPECT_EQ(&view.GetFrustum(), &view.camera.GetFrustum());
    EXPECT_FALSE(view.Viz::View::IsAggressiveCulling());
}
}  // namespace VizTest
