/*
 * Checks the functions that take path strings apart, join them, change single parts and bring them
 * to a common form. They work on text alone, so no files or aliases are set up. A path is an alias
 * up to the first colon, a folder up to the last separator, a name, and an extension from the last
 * dot of the name. Splitting and joining must be inverse to each other, with the original
 * separators kept.
 */
#include "engine/filesystem/pathutil.h"

#include <gtest/gtest.h>

#include "engine/filesystem/filepath.h"

namespace
{
// Each part keeps its punctuation: the alias its colon, the folder its last separator, the
// extension its dot. The four parts in order therefore give the path again.
struct SplitCase
{
    const char* path;
    const char* alias;
    const char* folder;
    const char* name;
    const char* extension;
};

TEST(PathUtil, SplitPathGivesPartsThatMakePathJoinsBack)
{
    const SplitCase cases[] = {
        {"data:Maps\\Test\\arena.scenario", "data:", "Maps\\Test\\", "arena", ".scenario"},
        {"playback:temp.rec", "playback:", "", "temp", ".rec"},
        {"DATA:config/camera.lua", "DATA:", "config/", "camera", ".lua"},
        {"art\\ui.v2\\logo", "", "art\\ui.v2\\", "logo", ""},
        {"SAVE:", "SAVE:", "", "", ""},
        {"name.tar.gz", "", "", "name.tar", ".gz"},
        // A colon after a separator is no alias.
        {"a/b:c.txt", "", "a/", "b:c", ".txt"},
    };
    for (const SplitCase& c : cases)
    {
        std::string alias, folder, name, extension;
        ASSERT_TRUE(fs::SplitPath(c.path, &alias, &folder, &name, &extension)) << c.path;
        EXPECT_EQ(alias, c.alias) << c.path;
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(extension, c.extension) << c.path;
        // Nothing may be added where the punctuation is already there, so a doubled colon,
        // separator or dot would show here.
        EXPECT_EQ(fs::MakePath(alias, folder, name, extension), c.path);
    }
    EXPECT_FALSE(fs::SplitPath("", nullptr, nullptr, nullptr, nullptr));
    std::string name;
    // Parts the caller does not need may be passed as null.
    EXPECT_TRUE(fs::FilePath::SplitPath("data:x\\y.z", nullptr, nullptr, &name, nullptr));
    EXPECT_EQ(name, "y");
}

TEST(PathUtil, MakePathAddsMissingColonSeparatorAndDot)
{
    EXPECT_EQ(fs::MakePath("SAVE", "", "chapter1", "sv"), "SAVE:chapter1.sv");
    EXPECT_EQ(fs::MakePath("data", "art\\scenarios\\textures\\rain", "drops", ""),
              "data:art\\scenarios\\textures\\rain\\drops");
    EXPECT_EQ(fs::MakePath("data", "Maps", "x", "nis"), "data:Maps\\x.nis");
    // No separator follows the alias colon. In the next two calls one is already present and is
    // used as it stands, whichever kind it is.
    EXPECT_EQ(fs::AppendPath("data:", "fx"), "data:fx");
    EXPECT_EQ(fs::AppendPath("data:art", "\\fx"), "data:art\\fx");
    EXPECT_EQ(fs::AppendPath("data:art/", "fx"), "data:art/fx");
}

TEST(PathUtil, SettersReplaceOnlyTheirPart)
{
    std::string path;
    fs::SetAlias(path, "playback");
    fs::SetFileName(path, "arena.2024-01-02.rec");
    EXPECT_EQ(path, "playback:arena.2024-01-02.rec");
    // The colon may be given or left out: "LOG:" here and "playback" above both end up with
    // exactly one.
    fs::SetAlias(path, "LOG:");
    EXPECT_EQ(path, "LOG:arena.2024-01-02.rec");
    // Null removes the extension with its dot, but only from the last dot on; the earlier dot
    // stays in the name.
    fs::SetExtension(path, nullptr);
    EXPECT_EQ(path, "LOG:arena.2024-01-02");
    fs::SetExtension(path, ".txt");
    EXPECT_EQ(path, "LOG:arena.txt") << "the last dot starts the extension";
    // An empty alias removes the old one together with its colon.
    fs::SetAlias(path, "");
    EXPECT_EQ(path, "arena.txt");
    fs::SetFileName(path, "other.rec");
    EXPECT_EQ(path, "other.rec");
    std::string folder = "data:maps\\test\\";
    fs::SetFileName(folder, "arena");
    EXPECT_EQ(folder, "data:maps\\test\\arena");

    // The extension of a folder name is not the file's.
    std::string folderDot = "data:fx.v2\\spark";
    fs::SetExtension(folderDot, "bfx");
    EXPECT_EQ(folderDot, "data:fx.v2\\spark.bfx");
    EXPECT_EQ(fs::RetrieveExtension("data:fx.v2\\spark"), "");
    EXPECT_EQ(fs::RetrieveExtension("data:fx\\spark.BFX"), "BFX");
    EXPECT_EQ(fs::RetrieveAlias("Generic:tex.dds"), "Generic");
    EXPECT_EQ(fs::RetrieveAlias("tex.dds"), "");
    EXPECT_TRUE(fs::HasAlias("data:x"));
    // An alias needs at least one character before the colon, and no separator may come before it.
    EXPECT_FALSE(fs::HasAlias(":x"));
    EXPECT_FALSE(fs::HasAlias("x\\y:z"));
}

TEST(PathUtil, CanonicalFormsCompareAsTheSamePath)
{
    // Empty and "." parts are dropped and slashes become backslashes.
    std::string path = "data:./art//ui/./logo.dds";
    fs::Canonicalize(path);
    EXPECT_EQ(path, "data:art\\ui\\logo.dds");
    std::string folder = "Data:Maps/Test/";
    fs::FilePath::Normalize(folder);
    // The closing separator and the case of the letters are kept; ignoring case is left to the
    // comparison.
    EXPECT_EQ(folder, "Data:Maps\\Test\\");
    std::string key = "art/fx/spark";
    fs::BracketConvert(key);
    EXPECT_EQ(key, "art\\fx\\spark");

    EXPECT_TRUE(
        fs::FilePath::ArePathsEqual("data:Art/Units\\marine.sbp", "DATA:art\\units//Marine.SBP"));
    EXPECT_FALSE(fs::FilePath::ArePathsEqual("data:art/units/marine", "data:art/unit/marine"));
}
}  // namespace
