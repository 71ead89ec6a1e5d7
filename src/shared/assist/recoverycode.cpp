/*
 * Checks a recovery code against a player's name and unpacks its hero entries. The tests run in
 * order: length, name check, entry count, then each entry's digits. Each refusal is traced through
 * Refuse, and the output is assigned only after the last test.
 */
#include "shared/assist/recoverycode.h"

#include "engine/base/crc.h"
#include "engine/debug/trace.h"

namespace
{
// 25 significant characters plus the four separators between the groups.
constexpr size_t kCodeLength = 29;
constexpr size_t kGroupLength = 5;
constexpr size_t kSignificant = 25;
constexpr size_t kMaxNameLength = 15;
constexpr int kCountBias = 13;

// The value of a base-36 digit, or -1.
int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'A' && c <= 'Z')
    {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'z')
    {
        return c - 'a' + 10;
    }
    return -1;
}

bool Refuse(const char* reason)
{
    dbTracef("BASTION -- ParseRecoveryCode - warning, the recovery code is refused: %s", reason);
    return false;
}
}  // namespace

bool RecoveryNameCheck(std::u16string_view name, uint32_t& check)
{
    if (name.empty() || name.size() > kMaxNameLength)
    {
        return false;
    }
    // Two bytes per unit, 30 in all; the length test above keeps the loop within it.
    uint8_t bytes[2 * kMaxNameLength];
    for (size_t i = 0; i < name.size(); ++i)
    {
        char16_t c = name[i];
        if (c >= u'A' && c <= u'Z')
        {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
        // The low byte goes first explicitly, so the check does not depend on the machine's byte
        // order.
        bytes[2 * i] = static_cast<uint8_t>(c & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(c >> 8);
    }
    check = CRC32Update(0, bytes, 2 * name.size());
    return true;
}

bool ParseRecoveryCode(std::string_view code, std::u16string_view name, RecoveryHeroEntries& out)
{
    if (code.size() != kCodeLength)
    {
        return Refuse("it is not 29 characters long");
    }
    uint32_t expectedCheck = 0;
    if (!RecoveryNameCheck(name, expectedCheck))
    {
        return Refuse("the player's name has no check (1 to 15 characters)");
    }
    char c[kSignificant];
    for (size_t i = 0; i < kSignificant; ++i)
    {
        // Index 5 reads position 6, and index 24 reads position 28, the last one.
        c[i] = code[i + i / kGroupLength];  // skips the separator after each group
    }

    // The name check: digits up to the first character that is none.
    uint64_t check = 0;
    // Seven digits can reach 36^7 - 1, which exceeds 32 bits; the 64-bit sum makes such a value
    // mismatch instead of wrapping.
    for (size_t i = 1; i <= 7 && DigitValue(c[i]) >= 0; ++i)
    {
        check = check * 36 + static_cast<uint64_t>(DigitValue(c[i]));
    }
    if (check != expectedCheck)
    {
        return Refuse("it belongs to another name");
    }

    const int countDigit = DigitValue(c[8]);
    if (countDigit < 0)
    {
        return Refuse("the entry count is no base-36 digit");
    }
    // 'F' is 15 and gives 2 entries; a digit below 13 gives a negative count, and the loop does
    // not run.
    const int count = countDigit - kCountBias;
    if (count > static_cast<int>(out.size()))
    {
        return Refuse("it claims more than eight entries");
    }
    // Working on a copy leaves the output untouched if a later entry is refused, and carries over
    // the fields not decoded here.
    RecoveryHeroEntries decoded = out;
    for (int i = 0; i < count; ++i)
    {
        const int high = DigitValue(c[9 + 2 * i]);
        const int low = DigitValue(c[10 + 2 * i]);
        if (high < 0 || low < 0)
        {
            return Refuse("an entry is no base-36 number");
        }
        // "A5" gives 10 * 36 + 5 = 365: hero 2, level 27, prestige 1.
        const int v = high * 36 + low;
        RecoveryHeroEntry& entry = decoded[static_cast<size_t>(i)];
        entry.hero = (v >> 7) & 7;
        entry.level = (v >> 2) & 31;
        entry.prestige = v & 3;
    }
    out = decoded;
    return true;
}
