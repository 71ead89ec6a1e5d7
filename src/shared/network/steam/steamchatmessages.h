#pragma once

// Chat lines over Steam lobbies: the bytes of a lobby chat message, and the job that sends a
// line to a channel (through its lobby, or over the match session for the channels that
// travel there). Little-endian throughout:
//
//   text message          flag u8, count u32 (at most 0xFFFF), count UTF-16 units
//   control message       0xFF, type u8, payload
//     type 1 text         the text message's bytes
//     type 2 ban refresh  count u32, account ids u32 x count (newly banned), then the same
//                         for the newly unbanned (each count at most 0xFFFF)
//
// A message that does not start with 0xFF is a text message whose first byte is already its
// flag. A text with flag 0xFF is therefore sent as a control message of type 1. Every message
// read is at least kMinMessageBytes long; a sender cuts its text to kMaxTextCharacters, so no
// message it writes is longer than kMaxMessageBytes. Main thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shared/network/core/asyncjob.h"

namespace Net
{
class SteamChatService;

namespace ChatLobbyMessage
{
inline constexpr uint8_t kControl = 0xFF;
inline constexpr uint8_t kTypeText = 1;
inline constexpr uint8_t kTypeBanRefresh = 2;
inline constexpr size_t kMinMessageBytes = 3;
inline constexpr size_t kMaxTextCharacters = 256;
// The longest message a sender writes: a flag, a count and 256 characters (a text with flag
// 0xFF carries the 2-byte prefix and at most 255 characters, the same length).
inline constexpr size_t kMaxMessageBytes = 1 + 4 + 2 * kMaxTextCharacters;
inline constexpr uint32_t kMaxCount = 0xFFFF;

// What a received message holds.
struct Message
{
    uint8_t type = 0;  // kTypeText, kTypeBanRefresh, or another control type (ignored)
    uint8_t flag = 255;
    std::u16string text;
    std::vector<uint32_t> banned;
    std::vector<uint32_t> unbanned;
};

// A text message. The text is cut to kMaxTextCharacters; with flag 0xFF it goes behind the
// control prefix and is cut one character shorter, so that it stays within kMaxMessageBytes.
void WriteText(std::vector<uint8_t>& out, uint8_t flag, const std::u16string& text);
// A ban refresh; false, and nothing written, when a list holds more than kMaxCount ids.
bool WriteBanRefresh(std::vector<uint8_t>& out, const std::vector<uint32_t>& banned,
                     const std::vector<uint32_t>& unbanned);
// False for a message shorter than kMinMessageBytes or whose payload is cut short (a count over
// kMaxCount or over the bytes left). A control message of another type reads with its type
// and nothing else.
bool Read(std::span<const uint8_t> bytes, Message& out);
}  // namespace ChatLobbyMessage

// A line to send to a channel; the second text is handed over by the chat object and not used
// by the Steam job.
class SendTextAsyncJob : public AsyncJob
{
public:
    SendTextAsyncJob(uint64_t channelID, uint8_t flag, std::u16string text,
                     std::u16string secondText);

    uint64_t GetChannelID() const { return m_channelID; }
    uint8_t GetFlag() const { return m_flag; }
    const std::u16string& GetText() const { return m_text; }
    const std::u16string& GetSecondText() const { return m_secondText; }

private:
    std::u16string m_text;
    std::u16string m_secondText;
    uint64_t m_channelID;
    uint8_t m_flag;
};

// Sends the line in one step, reports it with a SendTextEvent and, when it went, shows it to
// the local listeners as if received.
class SteamSendTextAsyncJob : public SendTextAsyncJob
{
public:
    SteamSendTextAsyncJob(SteamChatService& service, uint64_t channelID, uint8_t flag,
                          std::u16string text, std::u16string secondText);
    JobState Process() override;

private:
    // Over the match session or nowhere; false when it could not go.
    bool SendOverSession();

    SteamChatService& m_service;
};
}  // namespace Net
