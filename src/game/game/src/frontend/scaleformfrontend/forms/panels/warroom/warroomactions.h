#pragma once

// The War Room's pending actions, run one after another by the controller when the War Room
// returns to its plain view: the mission reward choice and a full-screen video. Main thread.

#include <string>
#include <string_view>

class WarRoomAction
{
public:
    virtual ~WarRoomAction() = default;
    virtual void Execute() = 0;
};

// Opens the reward dialog when the last completed mission has no reward chosen yet.
class WarRoomRewardChoiceShowAction : public WarRoomAction
{
public:
    void Execute() override;
};

// Plays a War Room video full-screen; a video that does not load ends at once. The name comes
// from the campaign's data and goes into the path "movies:<name>.lua": only a plain file name
// (no folder, no "..") is looked for, any other ends at once like a missing video.
class WarRoomVideoAction : public WarRoomAction
{
public:
    static constexpr size_t kMaxName = 255;
    static constexpr const char* kVideoPathFormat = "movies:%s.lua";
    explicit WarRoomVideoAction(std::string_view name);
    void Execute() override;
    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
};
