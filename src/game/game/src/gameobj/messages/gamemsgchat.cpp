/*
 * Turns a chat line into a message body and back. Both directions go through a MessageBuffer and
 * must keep the same field order: type, sender id, team flag, text, sender name, excluded ids.
 */
#include "game/game/src/gameobj/messages/gamemsgchat.h"

#include "game/game/src/gameobj/messages/messagelists.h"
#include "shared/assist/messagebuffer.h"

bool GameMsgChat::WriteLine(const Line& line)
{
    MessageBuffer buffer;
    buffer.WriteUInt32(kTypeLine);
    buffer.WriteUInt32(line.senderId);
    buffer.WriteBool(line.teamOnly);
    bool ok = buffer.WritePrefixedWideString(line.text);
    // The write stands before `&& ok` so that it still runs after an earlier failure and the later
    // fields keep their places.
    ok = buffer.WritePrefixedWideString(line.senderName) && ok;
    ok = MessageLists::WriteU32List(buffer, line.excluded) && ok;
    buffer.CopyBytes(GetBody());
    return ok;
}

bool GameMsgChat::ReadLine(Line& line) const
{
    MessageBuffer buffer(GetBody());
    Line read;
    if (!MessageLists::ReadType(buffer, kTypeLine) || !buffer.ReadUInt32(read.senderId) ||
        !buffer.ReadBool(read.teamOnly) || !buffer.ReadPrefixedWideString(read.text) ||
        !buffer.ReadPrefixedWideString(read.senderName) ||
        !MessageLists::ReadU32List(buffer, read.excluded))
    {
        return false;
    }
    line = std::move(read);
    return true;
}
