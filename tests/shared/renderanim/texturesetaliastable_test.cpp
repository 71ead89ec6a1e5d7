/*
 * Checks the table that exchanges a texture set for a variant named by a suffix rule. Sets come
 * from the resource warehouse, which loads them by name from files written here, hands out
 * references and stands in a default when no file loads. Resolve takes such a reference and
 * returns either the variant's or the one it was given.
 */
#include "shared/renderanim/texturesetaliastable.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/util/resource/warehouse.h"
#include "shared/renderanim/imagefile.h"
#include "shared/renderanim/textureset.h"
#include "texturetestsupport.h"

namespace
{
class TextureSetAliasTableTest : public texturetest::TextureFixture
{
protected:
    void SetUp() override
    {
        TextureFixture::SetUp();
        UseConfig("");
    }
    void TearDown() override
    {
        // The sets own device textures, so the warehouse must let go of them before the base class
        // stops the module and the device.
        Inv::Warehouse::Instance().Flush(ra::TextureSetTypeInfo::Instance());
        TextureFixture::TearDown();
    }

    void WriteSet(const std::string& name)
    {
        m_folder.Write(name + ".tga", "");
        ASSERT_TRUE(SaveTGAImage(*texturetest::SolidImage(2, 2, 0xFF102030),
                                 m_folder.File(name + ".tga").c_str()));
    }
    static Inv::RefBase Set(const std::string& name)
    {
        return Inv::RefBase(Inv::Warehouse::Instance().GetResource(
            name.c_str(), ra::TextureSetTypeInfo::Instance(), Inv::Warehouse::kGetImmediate));
    }
};

// The rule "_tem_red" applies to names ending in "_tem" and puts the whole rule in place of that
// ending: "tank_tem" becomes "tank_tem_red". The variant itself no longer ends in "_tem" and so
// resolves to itself.
TEST_F(TextureSetAliasTableTest, SetsEndingInTheSuffixResolveToTheirVariant)
{
    for (const char* name : {"tank_tem", "tank_tem_red", "jeep_TEM", "jeep_tem_red", "tem",
                             "tem_red", "tank", "tank_red"})
    {
        WriteSet(name);
    }
    struct Case
    {
        const char* name;
        const char* resolved;
    };
    const Case cases[] = {
        {"tank_tem", "tank_tem_red"},
        {"jeep_TEM", "jeep_tem_red"},  // the suffix matches without regard to case
        {"tem", "tem"},                // shorter than the suffix
        {"tank", "tank"},
        {"tank_tem_red", "tank_tem_red"},
    };
    ra::TextureSetAliasTable table;
    table.AddSuffixRule("_tem_red");
    for (int pass = 0; pass < 2; ++pass)  // the second pass answers from what is recorded
    {
        for (const Case& c : cases)
        {
            const Inv::RefBase source = Set(c.name);
            ASSERT_TRUE(source.IsValid()) << c.name;
            const Inv::RefBase resolved = table.Resolve(source);
            EXPECT_STREQ(resolved.GetName(), c.resolved) << c.name;
            // Comparing references shows that it is the warehouse's own resource, not a second
            // copy with the same name.
            EXPECT_EQ(resolved == Set(c.resolved), true) << c.name;
        }
    }

    // An invalid reference is passed through as invalid.
    EXPECT_FALSE(table.Resolve(Inv::RefBase()).IsValid());
    ra::TextureSetAliasTable noRules;
    EXPECT_TRUE(noRules.Resolve(Set("tank_tem")) == Set("tank_tem"));
}

TEST_F(TextureSetAliasTableTest, AMissingVariantKeepsTheSetAndIsLookedForAgain)
{
    WriteSet("tank_tem");
    ra::TextureSetAliasTable table;
    table.AddSuffixRule("_tem_red");
    table.AddSuffixRule("_tem_blue");  // never reached: the first rule that matches decides
    // This file exists, so falling through to the second rule would change the result and be
    // noticed.
    WriteSet("tank_tem_blue");

    const Inv::RefBase source = Set("tank_tem");
    EXPECT_TRUE(table.Resolve(source) == source);  // tank_tem_red loads only as the default
    EXPECT_TRUE(table.Resolve(source) == source);

    WriteSet("tank_tem_red");
    Inv::Warehouse::Instance().Flush(ra::TextureSetTypeInfo::Instance());  // forgets the default
    // `source` was taken before the flush and still resolves; the earlier failure must not have
    // been recorded as an answer.
    const Inv::RefBase variant = table.Resolve(source);
    EXPECT_STREQ(variant.GetName(), "tank_tem_red");
    EXPECT_FALSE(variant.IsDefault());
}
}  // namespace
