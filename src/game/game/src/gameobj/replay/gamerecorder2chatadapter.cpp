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

void GameRecorder2ChatAdapter::OnChatLine(const ChatLine& line, bool /*visible*/)
{
    m_recorder.RecordCommand(RecordedChatCmd(line));
}
