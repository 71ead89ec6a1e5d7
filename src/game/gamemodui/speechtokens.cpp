#include "game/gamemodui/speechtokens.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/mod/modalliance.h"

namespace
{
SpeechCodeList Codes(const char* first, const char* second = nullptr)
{
    SpeechCodeList list;
    list.SetFirst(ParseSpeechCode(first));
    if (second != nullptr)
    {
        list.Append(ParseSpeechCode(second));
    }
    return list;
}
}  // namespace

SpeechCodeList GetSpeechDistanceToken(const Target& target, const Squad* squad, float close,
                                      float far)
{
    const Target::Kind kind = target.GetKind();
    if (squad == nullptr || kind == Target::TK_None || kind == Target::TK_Invalid ||
        kind == Target::TK_Direction)
    {
        return Codes("ass");
    }
    Target squadTarget;
    squadTarget.SetSquad(*squad);
    const Math::Vector3f from = squadTarget.GetPosition();
    const Math::Vector3f to = target.GetPosition();
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float d2 = dx * dx + dz * dz;
    if (d2 <= close * close)
    {
        return Codes("asc", "ass");
    }
    if (d2 > far * far)
    {
        return Codes("asf", "ass");
    }
    return Codes("ass");
}

SpeechCodeList GetSpeechDirectionToken(const Math::Vector3f& attacker,
                                       const Math::Vector3f& heading,
                                       const Math::Vector3f& squadPosition)
{
    constexpr float kPi = std::numbers::pi_v<float>;
    float ux = attacker.x - squadPosition.x;
    float uy = attacker.z - squadPosition.z;
    const float d2 = ux * ux + uy * uy;
    if (d2 < 0.000001f)
    {
        ux = 0.0f;
        uy = 1.0f;
    }
    else
    {
        const float length = std::sqrt(d2);
        ux /= length;
        uy /= length;
    }
    const float c = std::clamp(heading.x * ux + heading.z * uy, -1.0f, 1.0f);
    const float a = std::acos(c);
    const float h = heading.z * ux - heading.x * uy >= 0.0f ? a : 2.0f * kPi - a;
    if (h <= kPi / 6.0f || h >= 11.0f * kPi / 6.0f)
    {
        return Codes("fnt");
    }
    if (h >= 3.0f * kPi / 4.0f && h <= 5.0f * kPi / 4.0f)
    {
        return Codes("bck");
    }
    return Codes(h < kPi ? "rig" : "lef");
}

SpeechCodeList GetSpeechWinLossToken(int32_t mine, int32_t other)
{
    if (mine < other)
    {
        if (mine < 25)
        {
            return Codes("atw");
        }
        return Codes(static_cast<double>(other) / static_cast<double>(mine) <= 1.3 ? "wsl" : "win");
    }
    if (mine > other)
    {
        if (other < 25)
        {
            return Codes("atl");
        }
        return Codes(static_cast<double>(mine) / static_cast<double>(other) <= 1.3 ? "lsl" : "los");
    }
    return SpeechCodeList();
}

SpeechCodeList GetSpeechRelationToken(const ModAlliance& alliance, const Player* a, const Player* b)
{
    if (a == nullptr || b == nullptr)
    {
        return Codes("neu");
    }
    if (a == b)
    {
        return Codes("own");
    }
    switch (alliance.GetRelationshipByID(a->GetID(), b->GetID()))
    {
        case ModAlliance::R_ENEMY:
            return Codes("nno");
        case ModAlliance::R_ALLY:
            return Codes("yes");
        default:
            return Codes("neu");
    }
}
