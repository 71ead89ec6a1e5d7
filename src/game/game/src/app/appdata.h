#pragma once

// The application's data inside a saved game: the campaign state, the match description and
// the scenario scripting state, written and read for the saved-game manager through the
// operations below. Chunks (versions in brackets):
//   "APPD" folder (1000): "CAMP" folder (1000) holding "CAMS" data (1000, the campaign
//                         state), then "GINF" folder (1000) holding the match description
//   "APST" folder (4):    "VESK" folder (1, the scripting system's state)
// The readers throw the stream or chunk exceptions on malformed data. Main thread.

#include <cstdint>
#include <string>

class GameInfo;
class ScenarioInfo;

namespace fs
{
class Chunky;
}

class AppData
{
public:
    static constexpr uint32_t kAppDataVersion = 1000;
    static constexpr uint32_t kAppStateVersion = 4;
    static constexpr uint32_t kScriptStateVersion = 1;

    // Results of ReadSavedGameHeader.
    enum HeaderResult : int32_t
    {
        kHeaderRead = 0,
        kHeaderBadMatchDescription = 1,
        kHeaderFailed = 2,
    };

    // `current`: the application's match description (not owned).
    explicit AppData(GameInfo& current);
    virtual ~AppData();
    AppData(const AppData&) = delete;
    AppData& operator=(const AppData&) = delete;

    virtual void SaveAppData(fs::Chunky& chunky);
    // The saved description's game type and player ids go into the current one.
    virtual void PeekAppData(fs::Chunky& chunky);
    // Unless `skip`, the saved description goes into the target of the header read, every
    // slot that is not open marked ready with no station address.
    virtual void LoadAppData(fs::Chunky& chunky, bool skip);
    // The scenario goes into the target of the header read.
    virtual void SetScenario(const ScenarioInfo& scenario);
    virtual void SaveAppState(fs::Chunky& chunky, bool skip);
    virtual void LoadAppState(fs::Chunky& chunky, bool skip);

    // Reads the saved game at `path` into `target`.
    HeaderResult ReadSavedGameHeader(const std::string& path, GameInfo& target);

private:
    GameInfo& m_current;
    GameInfo* m_target = nullptr;  // set only while a header is read
};
