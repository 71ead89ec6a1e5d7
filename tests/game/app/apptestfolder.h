#pragma once

// A scratch installation and user storage folder for the application-shell tests: the
// working folder moves into a fresh temporary folder, the user storage folder is a folder
// below it, the command line is emptied and every trace line is kept.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/debug/tracehandlers.h"
#include "engine/platform/file.h"
#include "engine/platform/options.h"

class AppTestFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int s_serial = 0;
        m_root = std::filesystem::temp_directory_path() /
                 ("afl2_app_" + std::to_string(::getpid()) + "_" + std::to_string(++s_serial));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "install");
        m_previousDir = std::filesystem::current_path();
        std::filesystem::current_path(m_root / "install");
        m_user = m_root / "user";
        Plat::File::SetUserStorageOverride(m_user.string());
        SetSwitches({});
        m_handler = dbTrace::AddHandler(
            [this](const char* line)
            {
                const std::lock_guard<std::mutex> lock(m_traceMutex);
                m_trace.emplace_back(line);
            });
    }

    void TearDown() override
    {
        dbTrace::RemoveHandler(m_handler);
        std::filesystem::current_path(m_previousDir);
        Plat::Options::Shutdown();
        Plat::File::Shutdown();
        Plat::File::SetUserStorageOverride("");
        SetSwitches({});
        std::filesystem::remove_all(m_root);
    }

    // The command line of the run: "afl2" followed by these arguments.
    static void SetSwitches(std::initializer_list<const char*> arguments)
    {
        std::vector<const char*> argv{"afl2"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        Plat::Options::SetCommandLine(static_cast<int>(argv.size()), argv.data());
    }

    // Sets up the platform's user storage folder as the entry routine does.
    bool SetupUserStorage() { return Plat::File::Setup("AFL2 test"); }

    // A file of the scratch installation (relative to the working folder) or anywhere.
    static void WriteFile(const std::filesystem::path& path, const std::string& text)
    {
        if (path.has_parent_path())
        {
            std::filesystem::create_directories(path.parent_path());
        }
        std::ofstream(path, std::ios::binary) << text;
    }

    static std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The engine settings and the locale file of a minimal installation, the sample mod's
    // blueprints (a mod without them does not load), and the string table that the sample
    // data carries, when it can be found.
    void WriteInstallation(bool withStringTable = true)
    {
        WriteFile("Lumenar.ini", "sound_enabled = 1\nfolder.01 = GameAssets\\Data\n");
        WriteModule("AFL2");
        std::filesystem::create_directories("GameAssets/Data");
        if (const char* source = std::getenv("AFL2_SOURCE_DIR"))
        {
            CopySignedContent(source);
            std::filesystem::copy(std::filesystem::path(source) / "data/GameAssets/Data/Simulation",
                                  "GameAssets/Data/Simulation",
                                  std::filesystem::copy_options::recursive);
            // The renderer's shaders: the render-animation module needs one at start-up.
            std::filesystem::copy(std::filesystem::path(source) / "data/GameAssets/Data/Shaders",
                                  "GameAssets/Data/Shaders",
                                  std::filesystem::copy_options::recursive);
            // The command blueprints ("Command DB") and the default animator blueprint
            // ("SimVis"): start-up needs both.
            const std::filesystem::path data =
                std::filesystem::path(source) / "data/GameAssets/Data";
            std::filesystem::create_directories("GameAssets/Data/config");
            std::filesystem::copy_file(data / "config/CommandBPDatabase.lua",
                                       "GameAssets/Data/config/CommandBPDatabase.lua",
                                       std::filesystem::copy_options::overwrite_existing);
            std::filesystem::create_directories("GameAssets/Data/art");
            std::filesystem::copy_file(data / "art/MissingABP.ABP",
                                       "GameAssets/Data/art/MissingABP.ABP",
                                       std::filesystem::copy_options::overwrite_existing);
            // The effects with their fallback effect ("Special FX" needs it).
            std::filesystem::copy(data / "art/fx", "GameAssets/Data/art/fx",
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
            // The cursor list and its painted pictures: start-up needs the default cursor.
            std::filesystem::copy(std::filesystem::path(source) / "data/GameAssets/Data/UI",
                                  "GameAssets/Data/UI", std::filesystem::copy_options::recursive);
        }
        std::filesystem::copy(std::filesystem::path(AFL2_GENERATED_DATA) / "UI/cursor",
                              "GameAssets/Data/UI/cursor",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        if (withStringTable)
        {
            const char* source = std::getenv("AFL2_SOURCE_DIR");
            ASSERT_NE(source, nullptr);
            std::filesystem::copy(std::filesystem::path(source) / "data/GameAssets/Locale",
                                  "GameAssets/Locale", std::filesystem::copy_options::recursive);
        }
    }

    // The sample data's control file with its signed catalog (a start-up without them stops).
    static void CopySignedContent(const char* source)
    {
        for (const char* name : {"content.bin", "content.cat"})
        {
            std::filesystem::copy_file(std::filesystem::path(source) / "data" / name, name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }

    // A module file for a mod of that name in the installation.
    static void WriteModule(const std::string& name)
    {
        WriteFile(name + ".module", "[global]\nUIName = " + name + "\nName = " + name +
                                        "\nDescription = " + name + "\nModVersion = 1.0\n");
    }

    // Both may run while a loader thread traces.
    int CountTraced(const std::string& text) const
    {
        const std::lock_guard<std::mutex> lock(m_traceMutex);
        int count = 0;
        for (const auto& line : m_trace)
        {
            count += line.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    bool Traced(const std::string& text) const
    {
        const std::lock_guard<std::mutex> lock(m_traceMutex);
        for (const auto& line : m_trace)
        {
            if (line.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    std::filesystem::path m_root;
    std::filesystem::path m_user;
    std::filesystem::path m_previousDir;
    mutable std::mutex m_traceMutex;  // guards m_trace while the program runs
    std::vector<std::string> m_trace;
    int m_handler = 0;
};
