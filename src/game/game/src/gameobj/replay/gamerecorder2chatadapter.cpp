#include "game/game/src/gameobj/replay/gamerecorder2chatadapter.h"

#include "game/game/src/gameobj/replay/gamerecorder.h"
#include "game/game/src/gameobj/replay/recordedcmd.h"

GameRecorder2ChatAdapter::GameRecorder2ChatAdapter(AppChatInterface& chat, GameRecorder& recorder)
    : m_chat(chat), m_recorder(recorder)
{
    m_chat.AddObserver(this);
}

GameRecorder2ChatAdapter::~GameRecorder2ChatAdapter()
{
    m_chat.RemoveObserver(this);
}

void GameRecorder2ChatAdapter::OnChatLine(const ChatLine& line, bool visible)
{
    // A replay is handed around; it must not carry lines its recording player could not read
    // (an enemy's team line).
    if (visible)
    {
        m_recorder.RecordCommand(RecordedChatCmd(line));
    }
}
