#include "game/gamemod/simulation/propertybags/knockbackextinfo.h"

#include <gtest/gtest.h>

#include <array>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"

namespace
{
std::array<float, KnockbackExtInfo::kKindCount> Read(const char* text)
{
    AttributeTree tree;
    AttrReadError error;
    EXPECT_TRUE(AttrText::Parse(text, tree, error));
    AttributesInterface attributes(tree, "test");
    const PropertyBagGroup group("ebps\\thrown", "ebps\\thrown", 0, 1);
    KnockbackExtInfo bag;
    bag.Load(attributes, group);
    return bag.chances;
}

// Absent chances are 1; the others are kept within 0..1.
TEST(KnockbackExtInfo, ChancesPerKind)
{
    EXPECT_EQ(Read("attrib 1\n"), (std::array<float, 5>{1.0f, 1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(Read("attrib 1\nweapon = 0.5\nmedium_weapon = 0.25\ndomino = 0\n"),
              (std::array<float, 5>{1.0f, 0.5f, 0.0f, 1.0f, 0.25f}));
    const std::array<float, 5> clamped = Read("attrib 1\nability = 3\nlight_weapon = -1\n");
    EXPECT_LE(clamped[KnockbackExtInfo::KK_Ability], 1.0f);
    EXPECT_GE(clamped[KnockbackExtInfo::KK_LightWeapon], 0.0f);
    EXPECT_STREQ(KnockbackExtInfo::GetChanceKey(KnockbackExtInfo::KK_Domino), "domino");
    EXPECT_EQ(KnockbackExtInfo::GetChanceKey(5), nullptr);
    EXPECT_EQ(KnockbackExtInfo::GetChanceKey(-1), nullptr);
}
}  // namespace
