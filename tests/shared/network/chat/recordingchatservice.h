#pragma once

// A platform chat service for the chat tests: it writes every request it is asked for as one
// line and answers with jobs that finish after a set number of steps (or with no job).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/utf.h"
#include "shared/network/core/asyncjob.h"
#include "shared/network/core/chatevents.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/serviceinterface.h"

namespace chattest
{
// A job that asks to run again until its steps are used up.
class CountedJob : public Net::AsyncJob
{
public:
    CountedJob(std::string name, int32_t steps) : AsyncJob(std::move(name)), m_steps(steps) {}
    Net::JobState Process() override
    {
        return --m_steps > 0 ? Net::kJobWaiting : Net::kJobFinished;
    }

private:
    int32_t m_steps;
};

class RecordingChatService : public Net::ChatService
{
public:
    Net::OwnedJob JoinChannelByName(const std::u16string& name) override
    {
        return Answer("JoinChannelByName " + base::Utf16ToUtf8(name));
    }
    Net::OwnedJob JoinChannelByID(uint64_t channelID, uint8_t flag) override
    {
        return Answer("JoinChannelByID " + std::to_string(channelID) + " " + std::to_string(flag));
    }
    Net::OwnedJob JoinDefaultChannel() override { return Answer("JoinDefaultChannel"); }
    Net::OwnedJob SendText(uint64_t channelID, uint8_t flag, const std::u16string& text,
                           const std::u16string& secondText) override
    {
        return Answer("SendText " + std::to_string(channelID) + " " + std::to_string(flag) + " [" +
                      base::Utf16ToUtf8(text) + "] [" + base::Utf16ToUtf8(secondText) + "]");
    }
    Net::OwnedJob SendWhisper(uint64_t userID, const std::u16string& name,
                              const std::u16string& text, const std::u16string& tag) override
    {
        return Answer("SendWhisper " + std::to_string(userID) + " [" + base::Utf16ToUtf8(name) +
                      "] [" + base::Utf16ToUtf8(text) + "] [" + base::Utf16ToUtf8(tag) + "]");
    }
    Net::OwnedJob LeaveChannel(uint64_t channelID) override
    {
        return Answer("LeaveChannel " + std::to_string(channelID));
    }
    void SetPublicChannels(const std::vector<std::u16string>& names) override
    {
        calls.push_back("SetPublicChannels " + std::to_string(names.size()));
    }
    void AppendChannels(std::vector<Net::ChatChannelEntry>& channels) override
    {
        channels.insert(channels.end(), ownChannels.begin(), ownChannels.end());
    }
    bool GetNumberOfPlayers(int64_t& count) override
    {
        if (players < 0)
        {
            return false;
        }
        count = players;
        return true;
    }

    std::vector<std::string> calls;
    bool answersJobs = true;
    int32_t jobSteps = 1;
    std::vector<Net::ChatChannelEntry> ownChannels;
    int64_t players = -1;  // unknown

private:
    Net::OwnedJob Answer(std::string call)
    {
        calls.push_back(std::move(call));
        return answersJobs ? std::make_unique<CountedJob>("ChatServiceJob", jobSteps) : nullptr;
    }
};

// Keeps a copy of every chat event of type T.
template <class T>
struct HeardEvents : Net::Listener
{
    HeardEvents() : Listener(Net::EventDelegate(this, &HeardEvents::On)) {}
    void On(const Net::Event& event)
    {
        if (const T* typed = Net::EventAs<T>(event))
        {
            events.push_back(*typed);
        }
    }
    std::vector<T> events;
};

// Counts every event of any kind.
struct AnyEvents : Net::Listener
{
    AnyEvents() : Listener(Net::EventDelegate(this, &AnyEvents::On)) {}
    void On(const Net::Event&) { ++count; }
    int32_t count = 0;
};
}  // namespace chattest
