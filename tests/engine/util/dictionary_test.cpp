/*
 * Pins down how texts are interned to small integer keys and read back, how numbers are turned
 * into key text and parsed out again, and how four characters pack into one 32-bit id. Tests that
 * build their own Dictionary can expect exact key values and counts, because a fresh table hands
 * out indices from 1 upwards. The dca tests go through free functions over one table that outlives
 * each test, so they compare keys with one another and with texts instead of with fixed numbers.
 */
#include "engine/util/dictionary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <concepts>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/util/dcakey.h"
#include "engine/util/fourletterid.h"

namespace
{
TEST(DictionaryTest, InternsTextsAsStableIndices)
{
    Dictionary dictionary;
    const Dictionary::Key a = dictionary.GetKey("Scene_main");
    const Dictionary::Key b = dictionary.GetKey("scene_main");  // case-sensitive
    EXPECT_EQ(a.GetValue(), 1u);
    EXPECT_EQ(b.GetValue(), 2u);
    EXPECT_EQ(dictionary.GetKey(std::string("Scene_main")), a);
    EXPECT_STREQ(dictionary.GetString(a), "Scene_main");
    EXPECT_STREQ(dictionary.GetString(b), "scene_main");

    // The empty text is the invalid key, and its text is "".
    EXPECT_EQ(dictionary.GetKey(""), Dictionary::Key::INVALID);
    // A null pointer counts as the empty text and is not dereferenced.
    EXPECT_EQ(dictionary.GetKey(static_cast<const char*>(nullptr)), Dictionary::Key::INVALID);
    EXPECT_FALSE(Dictionary::Key::INVALID.IsValid());
    EXPECT_STREQ(dictionary.GetString(Dictionary::Key::INVALID), "");
    // An index that was never handed out reads as "" too; only 1 and 2 are in use here.
    EXPECT_STREQ(dictionary.GetString(Dictionary::Key(999)), "");

    // Text addresses stay put while the table grows.
    const char* text = dictionary.GetString(a);
    // The address taken above must survive 5000 further inserts; a table that moved its texts
    // while growing would fail the comparison after the loop.
    for (int i = 0; i < 5000; ++i)
    {
        dictionary.GetKey("filler" + std::to_string(i));
    }
    EXPECT_EQ(dictionary.GetString(a), text);
}

// The cache answers as the dictionary does, with the dictionary's lasting copy of the text, also
// for a buffer whose text changes in place between calls.
TEST(DictionaryTest, CacheAnswersAsTheDictionaryForAChangedBuffer)
{
    Dictionary dictionary;
    DictionaryCache cache;
    char buffer[16] = "StateIdle";
    // The order matters: a repeat, then another text of the same length at the same address, then
    // a prefix of that one, then nothing. A cache that compared only the address, or only the
    // first characters, would answer with the previous key.
    for (const char* text : {"StateIdle", "StateIdle", "StateMove", "StateMov", ""})
    {
        std::strcpy(buffer, text);
        const DictionaryCache::Interned interned = cache.Intern(dictionary, buffer);
        EXPECT_EQ(interned.key, dictionary.GetKey(text)) << text;
        EXPECT_STREQ(interned.text, text);
        // For the empty text only the content is checked, not which "" the pointer leads to.
        if (*text != '\0')
        {
            EXPECT_EQ(interned.text, dictionary.GetString(interned.key)) << text;
        }
        // A result that pointed into the buffer would change with the next strcpy.
        EXPECT_NE(static_cast<const void*>(interned.text), static_cast<const void*>(buffer));
    }
    // Three different non-empty texts plus the entry at index 0 for the empty one; the repeat
    // added nothing.
    EXPECT_EQ(dictionary.GetCount(), 4u);
}

TEST(DictionaryTest, FindKeyDoesNotIntern)
{
    Dictionary dictionary;
    const Dictionary::Key known = dictionary.GetKey("known");
    // 77 is a marker: a failed lookup must leave the output key as it was.
    Dictionary::Key out(77);
    EXPECT_FALSE(dictionary.FindKey("unknown", out));
    EXPECT_EQ(out.GetValue(), 77u);
    // Index 0 and "known"; looking up "unknown" did not add it.
    EXPECT_EQ(dictionary.GetCount(), 2u);
    EXPECT_FALSE(dictionary.FindKey("", out));
    ASSERT_TRUE(dictionary.FindKey("known", out));
    EXPECT_EQ(out, known);

    // By number: only values this dictionary gave.
    Dictionary::Key byNumber;
    EXPECT_TRUE(dictionary.FindKey(known.GetValue(), byNumber));
    EXPECT_EQ(byNumber, known);
    // 0 is the invalid key and 2 is the first index not yet handed out, so both are refused.
    EXPECT_FALSE(dictionary.FindKey(0u, byNumber));
    EXPECT_FALSE(dictionary.FindKey(2u, byNumber));
}

TEST(DictionaryTest, DictionariesAreSeparate)
{
    Dictionary privateDictionary(false);
    const Dictionary::Key global = Dictionary::Instance().GetKey("DictionaryTest_private_name");
    const Dictionary::Key local = privateDictionary.GetKey("DictionaryTest_private_name");
    // The private table is still empty, so its first key is 1 whatever index the process-wide
    // table gave the same text.
    EXPECT_EQ(local.GetValue(), 1u);
    EXPECT_STREQ(Dictionary::Instance().GetString(global), "DictionaryTest_private_name");
    Dictionary::Key found;
    EXPECT_FALSE(privateDictionary.FindKey("Scene_other", found));
}

TEST(DictionaryTest, ConcurrentInterningAgreesOnKeys)
{
    Dictionary dictionary;
    constexpr int kThreads = 8;
    constexpr int kShared = 400;
    constexpr int kOwn = 100;
    // The outer vector gets its full size before the threads start and each thread touches only
    // its own row, so the rows need no lock.
    std::vector<std::vector<Dictionary::Key>> seen(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&dictionary, &seen, t]
            {
                seen[static_cast<size_t>(t)].resize(kShared);
                for (int i = 0; i < kShared; ++i)
                {
                    // Every thread walks the shared names in its own order.
                    const int n = (i * 7 + t * 53) % kShared;
                    // 7 and 400 share no factor, so n takes each value from 0 to 399 once per
                    // thread and no slot stays unset. Thread 1, for example, goes 53, 60, 67.
                    seen[static_cast<size_t>(t)][static_cast<size_t>(n)] =
                        dictionary.GetKey("shared" + std::to_string(n));
                    // With i % 100 each thread asks for its own 100 names four times, which mixes
                    // repeated names with new ones.
                    dictionary.GetKey("own" + std::to_string(t) + "_" + std::to_string(i % kOwn));
                    Dictionary::Key ignored;
                    // Reads the table while others insert into it. Whether "shared0" is there yet
                    // depends on timing, so the answer is not checked.
                    dictionary.FindKey("shared0", ignored);
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    // 1 + 400 + 8 * 100 = 1201: index 0, each shared name once although eight threads asked for
    // it, and the names of each thread.
    EXPECT_EQ(dictionary.GetCount(), 1u + kShared + kThreads * kOwn);
    for (int n = 0; n < kShared; ++n)
    {
        // The row of thread 0 is the reference that the other seven are compared with.
        const Dictionary::Key key = seen[0][static_cast<size_t>(n)];
        EXPECT_STREQ(dictionary.GetString(key), ("shared" + std::to_string(n)).c_str());
        for (int t = 1; t < kThreads; ++t)
        {
            EXPECT_EQ(seen[static_cast<size_t>(t)][static_cast<size_t>(n)], key);
        }
    }
}

// Both key kinds are one class with a tag each: the same index of the two tables names
// different texts, so neither converts to or compares with the other.
static_assert(!std::is_same_v<dca::Key, Dictionary::Key>);
static_assert(!std::is_convertible_v<dca::Key, Dictionary::Key>);
static_assert(!std::is_convertible_v<Dictionary::Key, dca::Key>);
// A plain number becomes a key only by explicit construction, as in dca::Key(5u), so an index
// cannot slip in where a key is expected.
static_assert(!std::is_convertible_v<uint32_t, dca::Key>);
static_assert(std::equality_comparable_with<dca::Key, dca::Key>);
static_assert(!std::equality_comparable_with<dca::Key, Dictionary::Key>);
// A key has room for its 32-bit index alone. Nothing in it tells at run time which table it
// belongs to, so the types have to keep the two apart.
static_assert(sizeof(dca::Key) == 4 && sizeof(Dictionary::Key) == 4);

TEST(DcaKeyTest, KeysAreTextsOfTheirOwnDictionary)
{
    const dca::Key on = dca::GetKey("on");
    EXPECT_TRUE(on.IsValid());
    EXPECT_EQ(dca::GetKey(std::string("on")), on);
    EXPECT_STREQ(dca::GetString(on), "on");
    EXPECT_EQ(dca::GetKey(""), dca::Key::INVALID);
    EXPECT_STREQ(dca::GetString(dca::Key::INVALID), "");
    dca::Key found;
    // The table keeps its texts from test to test, so this has to be a text that no test interns.
    EXPECT_FALSE(dca::FindKey("DcaKeyTest_never_interned", found));
    EXPECT_TRUE(dca::FindKey("on", found));
    EXPECT_EQ(found, on);
}

// A key read before its text is interned (or never interned, however large) reads "", and
// its text once interned: the texts a thread keeps are only those of known keys.
TEST(DcaKeyTest, AKeyReadsItsTextOnceInterned)
{
    const dca::Key before = dca::GetKey("DcaKeyTest_before");
    // Indices are handed out in order, so the next new text gets this value. That holds only while
    // nothing else interns between the two GetKey calls.
    const dca::Key next(before.GetValue() + 1);
    EXPECT_STREQ(dca::GetString(next), "");
    EXPECT_STREQ(dca::GetString(dca::Key(0xFFFFFFF0u)), "");
    const dca::Key late = dca::GetKey("DcaKeyTest_late");
    ASSERT_EQ(late, next);
    // The second pass repeats both reads, so a text the thread has kept from the first must be the
    // right one as well.
    for (int read = 0; read < 2; ++read)
    {
        EXPECT_STREQ(dca::GetString(late), "DcaKeyTest_late");
        EXPECT_STREQ(dca::GetString(before), "DcaKeyTest_before");
    }
    std::string seenElsewhere;
    // A new thread has kept no texts yet and must still find this one. The join comes before
    // seenElsewhere is read, so the two threads never use the string at once.
    std::thread([&] { seenElsewhere = dca::GetString(late); }).join();
    EXPECT_EQ(seenElsewhere, "DcaKeyTest_late");
}

TEST(DcaKeyTest, NumbersTravelAsText)
{
    // 0.4f is not exactly 0.4, yet its text is the short decimal and not a long run of digits.
    EXPECT_STREQ(dca::GetString(dca::FloatToKey(0.4f)), "0.4");
    EXPECT_STREQ(dca::GetString(dca::FloatToKey(3.0f)), "3");
    EXPECT_STREQ(dca::GetString(dca::FloatToKey(-1.5f)), "-1.5");
    EXPECT_STREQ(dca::GetString(dca::GetKeyForNumber(-12)), "-12");
    // The way to text and back must give the identical float, from small values up to the largest
    // finite one, hence the exact comparison.
    for (float value : {0.4f, 1.0e-7f, -123.456f, 3.4028235e38f, 0.1f})
    {
        EXPECT_EQ(dca::KeyToFloat(dca::FloatToKey(value)), value);
    }

    struct FloatCase
    {
        const char* text;
        float expected;
    };
    // A leading blank and a plus sign are accepted, parsing stops at the first character that does
    // not fit, a text without a number gives 0, a value too small for a float gives 0, and a 0x
    // prefix is read as hexadecimal.
    const FloatCase floats[] = {{"2.5", 2.5f}, {" +7", 7.0f},   {"-0.25x", -0.25f}, {"abc", 0.0f},
                                {"", 0.0f},    {"1e-60", 0.0f}, {"0x10", 16.0f},    {".5", 0.5f}};
    for (const FloatCase& c : floats)
    {
        EXPECT_EQ(dca::KeyToFloat(dca::GetKey(c.text)), c.expected) << c.text;
    }
    // Too large for a float becomes infinity, whereas KeyToInt below stops at the int32 limits.
    EXPECT_TRUE(std::isinf(dca::KeyToFloat(dca::GetKey("1e60"))));

    struct IntCase
    {
        const char* text;
        int32_t expected;
    };
    // Fractions are cut towards zero, so "-2.9" gives -2 and not -3. A value above the int32 range
    // that still fits 32 unsigned bits keeps its bit pattern, and anything further out is held at
    // the nearest int32 limit. An exponent counts as part of the number.
    const IntCase ints[] = {{"42", 42},
                            {"-7", -7},
                            {" +5", 5},
                            {"2.9", 2},
                            {"-2.9", -2},
                            {"0x1F", 31},
                            {"4294967295", -1},  // packed colour 0xFFFFFFFF
                            {"99999999999", std::numeric_limits<int32_t>::max()},
                            {"-99999999999", std::numeric_limits<int32_t>::min()},
                            {"1e3", 1000},
                            {"12abc", 12},
                            {"abc", 0}};
    for (const IntCase& c : ints)
    {
        EXPECT_EQ(dca::KeyToInt(dca::GetKey(c.text)), c.expected) << c.text;
    }
}

TEST(FourLetterIDTest, PacksFirstCharacterHighest)
{
    // Built at compile time: 'S' is 0x53 and lands in the top byte, followed by 0x4B, 0x42 and
    // 0x4B.
    constexpr FourLetterID id("SKBK");
    static_assert(id.GetValue() == 0x534B424B);
    EXPECT_EQ(id.ToString(), "SKBK");
    EXPECT_EQ(FourLetterID(0x47574454).ToString(), "GWDT");
    // The bytes 0x41 and 0x42 are "AB"; 0x00 and 0x01 are not printable and each reads as '?'.
    EXPECT_EQ(FourLetterID(0x41420001).ToString(), "AB??");

    // 7 is a marker: a text of three or five characters or a null pointer is refused and must
    // leave the id untouched.
    FourLetterID parsed(7);
    EXPECT_FALSE(FourLetterID::FromString("SYN", parsed));
    EXPECT_FALSE(FourLetterID::FromString("SYNCS", parsed));
    EXPECT_FALSE(FourLetterID::FromString(nullptr, parsed));
    EXPECT_EQ(parsed.GetValue(), 7u);
    ASSERT_TRUE(FourLetterID::FromString("SYNC", parsed));
    EXPECT_EQ(parsed, FourLetterID("SYNC"));
}
}  // namespace
