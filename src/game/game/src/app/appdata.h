#pragma once

// The application's data inside a saved game: the campaign state, the match description and
// the scenario scripting state, written and read for the saved-game manager through the
// operations below. Chunks (versions in brackets):
//   "APPD" folder (1000): "CAMP" folder (1000) holding "CAMS" data (1000, the campaign
//                         manager's framed state record of the current campaign, or a zero
//                         payload length without one), then "GINF" folder (1000) holding the
//                         match description
//   "APST" folder (4):    "VESK" folder (1, the scripting system's state)
// The readers throw the stream or chunk exceptions on malformed data. Main thread.

#include <cstdint>
#include <memory>
#include <string>

class CampaignState;
class GameInfo;
class ScenarioInfo;

namespace fs
{
class Chunky;
class RamStream;
}  // namespace fs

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
    // The saved description's game type (unless the current one is a playback) and player ids
    // go into the current one.
    virtual void PeekAppData(fs::Chunky& chunky);
    // Unless `skip`, the saved description goes into the target of the header read, every
    // slot that is not open marked ready with no station address.
    virtual void LoadAppData(fs::Chunky& chunky, bool skip);
    // The scenario goes into the target of the header read.
    virtual void SetScenario(const ScenarioInfo& scenario);
    virtual void SaveAppState(fs::Chunky& chunky, bool skip);
    // Unless `skip`, keeps a copy of the saved "VESK" folder as the held scripting state,
    // replacing any earlier copy.
    virtual void LoadAppState(fs::Chunky& chunky, bool skip);

    // A reader over the held "VESK" copy (positioned before it); null when none is held.
    fs::Chunky* GetHeldState() const { return m_heldReader.get(); }
    // Frees the held copy once the scripting state has been restored from it.
    void ReleaseHeldState();

    // Reads the saved game at `path` into `target`.
    HeaderResult ReadSavedGameHeader(const std::string& path, GameInfo& target);
    // Whether the mid-mission save in the container reads whole, campaign state included;
    // nothing of it is applied. The reason of a failure goes to `failure` when given.
    bool ReadMidMissionSave(fs::Chunky& chunky, std::string* failure = nullptr);

private:
    // The state of the "CAMS" chunk just entered (of `chunkSize` bytes), read by the campaign
    // manager; null without a manager, without a state in the chunk, or when `skip` (which
    // still checks the state's summary). Throws fs::Chunky::Exception when the chunk holds a
    // state that is refused.
    std::unique_ptr<CampaignState> ReadCampaignState(fs::Chunky& chunky, uint32_t chunkSize,
                                                     bool skip);

    GameInfo& m_current;
    GameInfo* m_target = nullptr;  // set only while a header is read
    std::string m_readPath;        // the saved game a header is read from
    std::unique_ptr<fs::RamStream> m_heldStream;
    std::unique_ptr<fs::Chunky> m_heldReader;  // over m_heldStream
};
