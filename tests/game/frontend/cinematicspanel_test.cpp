#include "game/game/src/frontend/scaleformfrontend/forms/panels/cinematicspanel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "formtestsupport.h"
#include "support/tempfolder.h"

namespace
{
void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(CinematicsPanel, ListsTheWatchableCinematicsOnceLoaded)
{
    testsupport::TempFolder data;
    WriteFile(std::filesystem::path(data.Path()) / "config/cinematics.lua",
              "cinematics = { { video = \"intro\", title = 1 }, { video = \"gone\", title = 2 } }");
    WriteFile(std::filesystem::path(data.Path()) / "movies/intro.lua", "video = {}");
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "cinematicspaneltest", data.Path(), 5));
    ASSERT_TRUE(fs::FilePath::AddAlias("movies", "cinematicspaneltest", data / "movies", 5));

    formtest::RecordedMovie movie;
    CinematicsPanel panel(&movie.movie);
    EXPECT_TRUE(panel.GetEntries().empty());
    panel.Initialize({});
    ASSERT_EQ(panel.GetEntries().size(), 1u);
    EXPECT_EQ(panel.GetEntries()[0].description, "movies:intro.lua");
    EXPECT_EQ(movie.Recording().InvokeCount("Receive_CreateCinematicsList"), 1u);

    fs::FilePath::RemoveAlias("movies", "cinematicspaneltest");
    fs::FilePath::RemoveAlias("DATA", "cinematicspaneltest");
}
}  // namespace
