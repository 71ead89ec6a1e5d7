#pragma once

// The speech block of a blueprint: two speech-code lists (of two- and three-character codes)
// and the voice line of a button click.
//
//   speech = { speech_code_2 = { codes = { "yl" } }, speech_code_3 = { codes = { "atk" } },
//              btn_click_speech = "vendrake_click" }

#include <string>
#include <string_view>

#include "game/gamemod/simulation/propertybags/speechcodelist.h"

class AttributesInterface;

struct SpeechBlock
{
    static constexpr size_t kMaxClickSpeechLength = 255;

    SpeechCodeList speechCode3;
    SpeechCodeList speechCode2;
    std::string btnClickSpeech;
};

// From the table `tableName`, or from the current table when the name is empty.
void ReadSpeechBlock(SpeechBlock& block, AttributesInterface& attributes,
                     std::string_view tableName);
