#pragma once

// The match chat as its observers see it: every new chat line is handed to each observer with
// whether the local player may see it. The session's chat implements the interface; the
// replay recorder and the in-game message display observe it.

#include <cstdint>
#include <string>

// One chat line.
struct ChatLine
{
    // Kinds
    static constexpr int32_t kPlayer = 0;     // a player's line
    static constexpr int32_t kAnonymous = 1;  // a line without a sender id
    static constexpr int32_t kSystem = 2;     // a system notice
    static constexpr int32_t kJoinLeave = 3;  // a join or leave notice

    std::u16string senderName;
    int32_t senderId = 0;  // the sender's player id, 0 without a player
    int32_t kind = -1;     // -1 in an empty line
    // Kinds 0 and 1: 1 for allies only, else 0; 2 system notice; 4 join, 3 leave; -1 empty.
    int32_t channel = -1;
    std::u16string text;

    friend bool operator==(const ChatLine& a, const ChatLine& b) = default;
};

class AppChatInterface
{
public:
    class Observer
    {
    public:
        virtual ~Observer() = default;
        virtual void OnChatLine(const ChatLine& line, bool visible) = 0;
    };

    virtual ~AppChatInterface() = default;

    // The observer is not owned; it removes itself before it goes.
    virtual void AddObserver(Observer* observer) = 0;
    virtual void RemoveObserver(Observer* observer) = 0;
};
