/*
 * Reads the two code lists and the click line of a speech block, from a named table or the current
 * one.
 */
#include "game/gamemod/simulation/propertybags/speechblock.h"

#include "engine/util/attrib/propreaders.h"

void ReadSpeechBlock(SpeechBlock& block, AttributesInterface& attributes,
                     std::string_view tableName)
{
    if (!tableName.empty())
    {
        attributes.EnterTable(tableName);
    }
    // The last argument is the longest text kept: "atk" in this list is cut to "at".
    ReadSpeechCodeList("speech_code_2", attributes, block.speechCode2, 2);
    ReadSpeechCodeList("speech_code_3", attributes, block.speechCode3, 3);
    prop::GetStringWithDefault(attributes, "btn_click_speech", "",
                               SpeechBlock::kMaxClickSpeechLength, block.btnClickSpeech);
    if (!tableName.empty())
    {
        // Same test as on entry, so the caller gets its own table back as the current one.
        attributes.LeaveTable();
    }
}
