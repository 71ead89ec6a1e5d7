/*
 * Checks materials made of a diffuse, a specular and a normal texture, and the set of packs that
 * gathers such textures by kind. One base name leads to three files through the suffixes _dif,
 * _spc and _nrm, and index 0, 1 or 2 means that kind throughout. The fixture writes small texture
 * files under the data root, and the tests then add, remove or resize them to see what Create,
 * Reload and the packs do when some are missing. The diffuse texture is the one a material can't
 * do without.
 */
#include "game/dirt/texturematerial.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/prismel/texture.h"
#include "groundtexturetest.h"
#include "shared/renderanim/texturepack.h"
#include "shared/renderanim/texturepackpagedesc.h"

namespace
{
using Dirt::MaterialPackSet;
using Dirt::TextureMaterial;

TEST(MaterialPackSet, SuffixesGoBeforeTheFileNamesExtension)
{
    struct Case
    {
        const char* path;
        const char* dif;
        const char* nrm;
    };
    // The suffix goes before the last dot, but only if that dot is in the file name. In
    // old.v2/road the dot belongs to a folder, so the suffix goes at the end; a backslash
    // separates folders just as a slash does.
    const Case cases[] = {
        {"roads/road.tga", "roads/road_dif.tga", "roads/road_nrm.tga"},
        {"data:splats/scorch.dds", "data:splats/scorch_dif.dds", "data:splats/scorch_nrm.dds"},
        {"splats/default_splat", "splats/default_splat_dif", "splats/default_splat_nrm"},
        {"old.v2/road", "old.v2/road_dif", "old.v2/road_nrm"},
        {"a\\b.c\\road", "a\\b.c\\road_dif", "a\\b.c\\road_nrm"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MaterialPackSet::PackPath(0, c.path), c.dif) << c.path;
        EXPECT_EQ(MaterialPackSet::PackPath(2, c.path), c.nrm) << c.path;
    }
    EXPECT_EQ(MaterialPackSet::PackPath(1, "x.tga"), "x_spc.tga");
    // An index past the last kind and a name of 256 characters both give an empty path instead of
    // an error.
    EXPECT_EQ(MaterialPackSet::PackPath(3, "x.tga"), "");
    EXPECT_EQ(MaterialPackSet::PackPath(0, std::string(256, 'a')), "");

    // A set without packs holds nothing and reports nothing.
    MaterialPackSet set;
    // The 7s show that the ids are overwritten even when the call returns false, so a caller never
    // sees old values.
    std::array<int32_t, MaterialPackSet::kPackCount> ids{7, 7, 7};
    EXPECT_FALSE(set.FindOrAdd("splats/scorch", ids));
    EXPECT_EQ(ids, (std::array<int32_t, 3>{-1, -1, -1}));
    std::string stats;
    set.AppendStats(stats);
    EXPECT_EQ(stats, "");
    EXPECT_FALSE(set.HasPack(0));
}

class TextureMaterials : public groundtest::DataFixture
{
protected:
    static constexpr const char* kName = "data:art/terrain_textures/splats/test";
    // False means that the file isn't written, not that it is removed: one from an earlier call
    // stays until RemoveFile takes it away.
    void WriteSet(uint32_t side, bool dif, bool spc, bool nrm)
    {
        const std::string base = "art/terrain_textures/splats/test";
        // The order must be that of kSuffixes, as the same index picks both.
        const bool wanted[] = {dif, spc, nrm};
        for (int32_t i = 0; i < MaterialPackSet::kPackCount; ++i)
        {
            if (wanted[i])
            {
                WriteTexture(base + MaterialPackSet::kSuffixes[i] + ".tga", side);
            }
        }
    }
};

TEST_F(TextureMaterials, NeedTheirDiffuseTexture)
{
    WriteSet(8, false, true, true);
    // The specular and normal files are there, but without the diffuse one there is no material at
    // all.
    EXPECT_EQ(TextureMaterial::Create(kName), nullptr);

    WriteSet(8, true, false, false);
    std::unique_ptr<TextureMaterial> material(TextureMaterial::Create(kName));
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), kName);
    EXPECT_NE(material->GetDiffuse(), nullptr);
    // The other two were there from the first write.
    EXPECT_NE(material->GetSpecular(), nullptr);
    RemoveFile("art/terrain_textures/splats/test_nrm.tga");
    // A missing normal map leaves a null pointer in the material and doesn't make Create fail, so
    // users of GetNormalMap have to expect null.
    material.reset(TextureMaterial::Create(kName));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetNormalMap(), nullptr);

    // The warehouse kind makes the same materials.
    Dirt::TextureMaterialSetTypeInfo& kind = Dirt::TextureMaterialSetTypeInfo::Instance();
    // The caller owns what LoadResource returns, hence the smart pointer. The cast proves the
    // actual type behind the general resource pointer.
    std::unique_ptr<Inv::NamedResource> loaded(kind.LoadResource(kName));
    EXPECT_NE(dynamic_cast<TextureMaterial*>(loaded.get()), nullptr);
    EXPECT_EQ(kind.GetDefaultResource(kName), nullptr);  // no default splat in this data
}

// A set with only its diffuse pack: requested textures are placed at the commit, the other
// two ids stay -1 and the statistics have one heading.
TEST_F(TextureMaterials, ADiffuseOnlyPackSet)
{
    WriteSet(8, true, true, true);
    TexturePackPageDesc desc;
    desc.Init({{64, 64, pm::Texture::kTexelColour32Alpha, "Splat Diffuse Pack"}}, true, true, 0,
              false, true, 0, 0, "splat pages", nullptr, 0);
    MaterialPackSet set;
    // An index outside the three kinds is ignored, which HasPack(3) confirms below.
    set.CreatePack(3, desc);  // no such pack
    set.CreatePack(0, desc);
    set.CreatePack(0, desc);  // replaced
    ASSERT_TRUE(set.HasPack(0));
    EXPECT_FALSE(set.HasPack(1));
    EXPECT_FALSE(set.HasPack(3));
    EXPECT_EQ(set.GetPack(0)->GetName(), "Dirt Material Pack [0]");

    set.RequestTexture(kName, 0);
    set.CommitAll();
    // The pack knows a texture by its name with the suffix and without a file extension.
    const int32_t placed = set.GetPack(0)->FindFragment((std::string(kName) + "_dif").c_str());
    EXPECT_GE(placed, 0);
    std::array<int32_t, MaterialPackSet::kPackCount> ids{7, 7, 7};
    // The specular and normal files exist, yet their ids stay -1 because the set has no pack to
    // put them in. The diffuse id alone is enough for true.
    EXPECT_TRUE(set.FindOrAdd(kName, ids));
    EXPECT_EQ(ids, (std::array<int32_t, 3>{placed, -1, -1}));
    std::string stats;
    set.AppendStats(stats);
    // A search backwards from position 0 can match just at the start, so this tests how the text
    // begins. The next two lines find the first heading's " Pack" at 7, the length of "Diffuse",
    // and no other after it.
    EXPECT_EQ(stats.rfind("Diffuse Pack\n", 0), 0u) << stats;
    EXPECT_EQ(stats.find(" Pack\n", 1), std::string("Diffuse").size()) << stats;
    EXPECT_EQ(stats.find(" Pack\n", std::string("Diffuse").size() + 1), std::string::npos) << stats;
}

TEST_F(TextureMaterials, ReloadKeepsWhatFailsToLoad)
{
    WriteSet(8, true, true, true);
    // A name without alias lies under the data root.
    std::unique_ptr<TextureMaterial> material(
        TextureMaterial::Create("art/terrain_textures/splats/test"));
    ASSERT_NE(material, nullptr);
    const pm::Texture* specular = material->GetSpecular();
    ASSERT_NE(specular, nullptr);

    RemoveFile("art/terrain_textures/splats/test_spc.tga");
    // Now the diffuse file has a new size, the specular file is gone and the normal file is as
    // before.
    WriteSet(16, true, false, false);
    EXPECT_TRUE(material->Reload());
    EXPECT_EQ(material->GetDiffuse()->GetFormat().width, 16);
    // The same pointer and the old width of 8 show that the earlier texture was kept, neither
    // dropped nor loaded again.
    EXPECT_EQ(material->GetSpecular(), specular);
    EXPECT_EQ(material->GetSpecular()->GetFormat().width, 8);

    // Nothing loads: every texture stays.
    for (const char* suffix : {"_dif", "_nrm"})
    {
        RemoveFile(std::string("art/terrain_textures/splats/test") + suffix + ".tga");
    }
    const pm::Texture* diffuse = material->GetDiffuse();
    // False says that nothing was replaced; the material stays usable with its old textures.
    EXPECT_FALSE(material->Reload());
    EXPECT_EQ(material->GetDiffuse(), diffuse);
    EXPECT_NE(material->GetNormalMap(), nullptr);
    // Even then the same object comes back, so whoever holds the resource keeps a valid one after
    // a failed reload.
    EXPECT_EQ(Dirt::TextureMaterialSetTypeInfo::Instance().ReloadResource(material.get()),
              material.get());
}
}  // namespace
