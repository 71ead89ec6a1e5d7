// The outline list: what the factory builds and what removal leaves.
#include "game/gamemodui/areaoutline.h"

#include <gtest/gtest.h>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"

namespace
{
TEST(AreaOutline, TheFactoryBuildsArrowsAndRemovalKeepsTheOrder)
{
    const PropertyBagGroup arrowGroup("arrow", "", BGT_AreaOutlineArrow, 1);
    const PropertyBagGroup circleGroup("circle", "", BGT_AreaOutlineCircle, 2);
    const PropertyBagGroup squadGroup("squad", "", BGT_Squad, 3);
    AreaOutlineList list;
    EXPECT_EQ(CreateAreaOutline(&squadGroup, list, 0, 0.0f, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(CreateAreaOutline(&circleGroup, list, 0, 0.0f, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(CreateAreaOutline(nullptr, list, 0, 0.0f, 0.0f, 0.0f), nullptr);
    EXPECT_TRUE(list.empty());

    AreaOutline* first = CreateAreaOutline(&arrowGroup, list, 1, 30.0f, 45.0f, 60.0f);
    AreaOutline* second = CreateAreaOutline(&arrowGroup, list, 0, 0.0f, 0.0f, 0.0f);
    AreaOutline* third = CreateAreaOutline(&arrowGroup, list, 0, 0.0f, 0.0f, 0.0f);
    const auto* arrow = dynamic_cast<const AreaOutlineArrow*>(first);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->GetGroup(), &arrowGroup);
    EXPECT_EQ(arrow->GetArcFlag(), 1);
    EXPECT_EQ(arrow->GetRange(), 30.0f);
    EXPECT_EQ(arrow->GetLeftAngle(), 45.0f);
    EXPECT_EQ(arrow->GetRightAngle(), 60.0f);
    ASSERT_EQ(list.size(), 3u);

    DestroyAreaOutline(list, second);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].get(), first);
    EXPECT_EQ(list[1].get(), third);
    const AreaOutlineArrow stranger(&arrowGroup, 0, 0.0f, 0.0f, 0.0f);
    DestroyAreaOutline(list, &stranger);
    DestroyAreaOutline(list, nullptr);
    EXPECT_EQ(list.size(), 2u);
}
}  // namespace
