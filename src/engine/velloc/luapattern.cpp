/*
 * Replaces the pattern functions of Lua's string table, and its rep, with versions that stop at
 * fixed limits. Each pattern function builds a Matcher over the subject and the pattern and tries
 * it at successive offsets; MatchAt clears the captures, and Match recurses where it may have to
 * come back and try another way. Steps are counted over the Matcher's whole life and nesting per
 * attempt, and passing either limit raises a Lua error. After a match the captures stay in the
 * Matcher until the next attempt, so results must be pushed before it.
 */
#include "engine/velloc/luapattern.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velloc
{
namespace
{
constexpr char kEscape = '%';
// The size of the capture array; OpenCapture refuses one more with an error.
constexpr int kMaxCaptures = 32;
// Capture lengths that are no lengths
constexpr ptrdiff_t kOpenCapture = -1;
// Negative, so neither marker can be mistaken for the length of a real capture, which is 0 or
// more.
constexpr ptrdiff_t kPositionCapture = -2;
// A pattern with none of these is searched for as plain text.
constexpr const char* kSpecials = "^$*+?.([%-";

// Character classes of the C locale, independent of the process's locale.
bool IsLower(int c)
{
    return c >= 'a' && c <= 'z';
}
bool IsUpper(int c)
{
    return c >= 'A' && c <= 'Z';
}
bool IsAlpha(int c)
{
    return IsLower(c) || IsUpper(c);
}
bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}
bool IsAlnum(int c)
{
    return IsAlpha(c) || IsDigit(c);
}
bool IsSpace(int c)
{
    // The range from tab to carriage return takes in line feed, vertical tab and form feed.
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsControl(int c)
{
    return (c >= 0 && c < 32) || c == 127;
}
bool IsPunct(int c)
{
    return c > 32 && c < 127 && !IsAlnum(c);
}
bool IsHexDigit(int c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int ToLower(int c)
{
    return IsUpper(c) ? c - 'A' + 'a' : c;
}

// Whether byte `c` is in the class named by letter `letter` (%a, %D, ...); another letter
// stands for itself.
bool InClass(int c, int letter)
{
    bool in = false;
    // Both cases of a letter choose the same class here; the last line turns the answer round for
    // an upper-case one.
    switch (ToLower(letter))
    {
        case 'a':
            in = IsAlpha(c);
            break;
        case 'c':
            in = IsControl(c);
            break;
        case 'd':
            in = IsDigit(c);
            break;
        case 'l':
            in = IsLower(c);
            break;
        case 'p':
            in = IsPunct(c);
            break;
        case 's':
            in = IsSpace(c);
            break;
        case 'u':
            in = IsUpper(c);
            break;
        case 'w':
            in = IsAlnum(c);
            break;
        case 'x':
            in = IsHexDigit(c);
            break;
        // The pattern is read as zero-terminated text and cannot hold a zero byte itself, so this
        // class is the way to match one.
        case 'z':
            in = c == 0;
            break;
        default:
            // Compares the letter as written and skips the negation below, so "%." matches a dot
            // and nothing else.
            return letter == c;
    }
    // For %D and the byte '7', in is true and the result false; for 'x' it is the other way round.
    return IsUpper(letter) ? !in : in;
}

// Start and end of one pattern run, its captures, and the limits.
class Matcher
{
public:
    // Keeps pointers into both texts and copies neither, so the Lua strings must stay reachable
    // while the matcher is used. A zero byte ends the pattern.
    Matcher(lua_State* thread, const char* source, size_t sourceSize, const char* pattern)
        : m_thread(thread),
          m_sourceBegin(source),
          m_sourceEnd(source + sourceSize),
          m_patternEnd(pattern + std::strlen(pattern))
    {
    }

    // Tries the pattern at `s` from a clean capture state; the end of the match or null.
    const char* MatchAt(const char* s, const char* p)
    {
        // The work count is deliberately not cleared with these two: it adds up over every offset
        // tried by this matcher.
        m_level = 0;
        m_depth = 0;
        return Match(s, p);
    }

    // Pushes capture `index` (the whole match [s, e) when there is no capture and index 0).
    void PushCapture(int index, const char* s, const char* e)
    {
        // With no captures, index 0 stands for the whole match, so "%1" in a replacement works for
        // a pattern without brackets. A higher index is an error.
        if (index >= m_level)
        {
            if (index != 0)
            {
                luaL_error(m_thread, "invalid capture index");
            }
            lua_pushlstring(m_thread, s, static_cast<size_t>(e - s));
            return;
        }
        const Capture& capture = m_captures[index];
        // A pattern such as "(a" can reach its end with the capture still open, which shows only
        // when the value is asked for.
        if (capture.length == kOpenCapture)
        {
            luaL_error(m_thread, "unfinished capture");
        }
        if (capture.length == kPositionCapture)
        {
            // Turns the offset into a 1-based position: "()ll" matched in "hello" at offset 2
            // gives 3.
            lua_pushinteger(m_thread, static_cast<lua_Integer>(capture.start - m_sourceBegin + 1));
        }
        else
        {
            lua_pushlstring(m_thread, capture.start, static_cast<size_t>(capture.length));
        }
    }

    // Pushes every capture, or the whole match when `s` is given and there are none; the
    // count pushed.
    int PushCaptures(const char* s, const char* e)
    {
        // string.find passes null because it returns the bounds itself and wants no whole match
        // added.
        const int count = (m_level == 0 && s != nullptr) ? 1 : m_level;
        // The stack Lua guarantees to a C function is smaller than the largest number of captures,
        // so room is requested first.
        luaL_checkstack(m_thread, count, "too many captures");
        for (int i = 0; i < count; ++i)
        {
            PushCapture(i, s, e);
        }
        return count;
    }

    int GetLevel() const { return m_level; }
    const char* GetSourceEnd() const { return m_sourceEnd; }

private:
    struct Capture
    {
        const char* start = nullptr;
        ptrdiff_t length = 0;
    };

    // Counts one step of the matcher's nesting for its lifetime.
    class Nesting
    {
    public:
        explicit Nesting(Matcher& matcher) : m_matcher(matcher)
        {
            // Match calls itself through the captures and quantifiers, so this bounds the use of
            // the native stack.
            if (++m_matcher.m_depth > kMaxPatternDepth)
            {
                luaL_error(m_matcher.m_thread, "pattern too complex (nested too deeply)");
            }
        }
        ~Nesting() { --m_matcher.m_depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Matcher& m_matcher;
    };

    // Called for each item tried and for each byte run over by a greedy repetition or a balanced
    // match, so that long scans count as well as backtracking.
    void Step()
    {
        if (++m_work > kMaxPatternWork)
        {
            luaL_error(m_thread, "pattern too complex (too much backtracking)");
        }
    }

    // Goes through unsigned char so that bytes from 128 up stay positive and compare in the right
    // order in ranges.
    int Byte(const char* s) const { return static_cast<unsigned char>(*s); }
    // The byte at `s`, or 0 at the end of the subject.
    int ByteOrZero(const char* s) const { return s < m_sourceEnd ? Byte(s) : 0; }

    // The end of the single item at `p` (a byte, '.', a %class or a [set]).
    const char* ItemEnd(const char* p)
    {
        const char c = *p++;
        if (c == kEscape)
        {
            if (p == m_patternEnd)
            {
                luaL_error(m_thread, "malformed pattern (ends with '%%')");
            }
            // An escape and the byte after it are one item, whatever that byte is.
            return p + 1;
        }
        if (c == '[')
        {
            if (p < m_patternEnd && *p == '^')
            {
                ++p;
            }
            // The first byte of a set is never its end, so "[]]" is the set of ']'.
            do
            {
                // The loop condition lets the end of the pattern through on purpose, so that this
                // test raises the error for a set that is never closed.
                if (p == m_patternEnd)
                {
                    luaL_error(m_thread, "malformed pattern (missing ']')");
                }
                const char member = *p++;
                if (member == kEscape && p < m_patternEnd)
                {
                    // Steps over the escaped byte, so in "[%]]" the first ']' is a member and the
                    // second closes the set.
                    ++p;
                }
            } while (p == m_patternEnd || *p != ']');
            return p + 1;
        }
        return p;
    }

    // Whether byte `c` is in the set [p, close] (p at '[', close at its ']').
    bool InSet(int c, const char* p, const char* close) const
    {
        // The answer for a byte that is found: true for a plain set, false after '^'. Falling out
        // of the loop gives the opposite.
        bool member = true;
        if (p[1] == '^')
        {
            member = false;
            ++p;
        }
        while (++p < close)
        {
            if (*p == kEscape)
            {
                ++p;
                if (InClass(c, Byte(p)))
                {
                    return member;
                }
            }
            else if (p[1] == '-' && p + 2 < close)
            {
                // The test above requires a byte after the '-' that is still inside the set, so in
                // "[a-]" the '-' is an ordinary member.
                if (Byte(p) <= c && c <= Byte(p + 2))
                {
                    return member;
                }
                // Moves to the upper end of the range; the loop's own increment then passes it.
                p += 2;
            }
            else if (Byte(p) == c)
            {
                return member;
            }
        }
        return !member;
    }

    // Whether byte `c` matches the single item [p, end).
    bool ItemMatches(int c, const char* p, const char* end) const
    {
        switch (*p)
        {
            case '.':
                return true;
            case kEscape:
                return InClass(c, Byte(p + 1));
            case '[':
                // The item's end lies one past its ']', and InSet wants the ']' itself.
                return InSet(c, p, end - 1);
            default:
                return Byte(p) == c;
        }
    }

    // The subject's end of a match of [p, pattern end) at `s`, or null.
    const char* Match(const char* s, const char* p)
    {
        // One level for each recursive call. Items without a quantifier are handled by the loop
        // below, so a long plain pattern does not nest.
        const Nesting nesting(*this);
        for (;;)
        {
            Step();
            // The whole pattern has been used up, so s is the end of the match and travels back
            // through all the callers.
            if (p == m_patternEnd)
            {
                return s;
            }
            switch (*p)
            {
                case '(':
                    if (p + 1 < m_patternEnd && p[1] == ')')
                    {
                        return OpenCapture(s, p + 2, kPositionCapture);
                    }
                    return OpenCapture(s, p + 1, kOpenCapture);
                case ')':
                    return CloseCapture(s, p + 1);
                case '$':
                    // An anchor only as the pattern's last byte; elsewhere it breaks out and is
                    // matched as an ordinary character.
                    if (p + 1 == m_patternEnd)
                    {
                        return s == m_sourceEnd ? s : nullptr;
                    }
                    break;
                case kEscape:
                    if (p + 1 < m_patternEnd)
                    {
                        const char kind = p[1];
                        if (kind == 'b')
                        {
                            s = MatchBalance(s, p + 2);
                            if (s == nullptr)
                            {
                                return nullptr;
                            }
                            // Passes '%', 'b' and the two delimiters.
                            p += 4;
                            continue;
                        }
                        if (kind == 'f')
                        {
                            p += 2;
                            if (p == m_patternEnd || *p != '[')
                            {
                                luaL_error(m_thread, "missing '[' after '%%f' in pattern");
                            }
                            const char* end = ItemEnd(p);
                            // The start of the subject counts as having a zero byte before it,
                            // just as ByteOrZero gives one at the end, so a word touching either
                            // edge still has a border there.
                            const int previous = s == m_sourceBegin ? 0 : Byte(s - 1);
                            // Holds where the byte before is outside the set and the one here
                            // inside. For "%f[%a]" in "(quick)" that is offset 1, between '(' and
                            // 'q'. No subject byte is consumed.
                            if (InSet(previous, p, end - 1) || !InSet(ByteOrZero(s), p, end - 1))
                            {
                                return nullptr;
                            }
                            p = end;
                            continue;
                        }
                        if (IsDigit(static_cast<unsigned char>(kind)))
                        {
                            s = MatchBackReference(s, kind);
                            if (s == nullptr)
                            {
                                return nullptr;
                            }
                            p += 2;
                            continue;
                        }
                    }
                    break;
                default:
                    break;
            }
            // A single item, perhaps quantified.
            const char* end = ItemEnd(p);
            // The bounds test comes first: at the subject's end no item matches, not even '.', but
            // a quantifier may still accept zero repetitions.
            const bool matches = s < m_sourceEnd && ItemMatches(Byte(s), p, end);
            const char quantifier = end < m_patternEnd ? *end : '\0';
            switch (quantifier)
            {
                case '?':
                    // Tries the rest of the pattern with the item taken. If that fails, the loop
                    // goes on from the same s as though the item were absent.
                    if (matches)
                    {
                        if (const char* result = Match(s + 1, end + 1))
                        {
                            return result;
                        }
                    }
                    p = end + 1;
                    continue;
                case '*':
                    return ExpandLongest(s, p, end);
                case '+':
                    // One repetition is required, and from there on it behaves as '*'.
                    return matches ? ExpandLongest(s + 1, p, end) : nullptr;
                case '-':
                    return ExpandShortest(s, p, end);
                default:
                    if (!matches)
                    {
                        return nullptr;
                    }
                    ++s;
                    p = end;
                    continue;
            }
        }
    }

    // As many repetitions of the item [p, end) as match, then fewer until the rest matches.
    const char* ExpandLongest(const char* s, const char* p, const char* end)
    {
        // Counts the longest run first and then gives bytes back. For "a*ab" on "aaab" the run is
        // 3, where the rest "ab" fails at 'b'; with 2 it matches and the end is offset 4.
        ptrdiff_t count = 0;
        while (s + count < m_sourceEnd && ItemMatches(Byte(s + count), p, end))
        {
            Step();
            ++count;
        }
        // Goes down to 0 inclusive, as no repetition at all is a valid choice too.
        for (; count >= 0; --count)
        {
            if (const char* result = Match(s + count, end + 1))
            {
                return result;
            }
        }
        return nullptr;
    }

    // As few repetitions of the item [p, end) as let the rest match.
    const char* ExpandShortest(const char* s, const char* p, const char* end)
    {
        for (;;)
        {
            // The rest is tried before each further repetition. For "<.->" on "<a><b>" it fails at
            // 'a' and succeeds at the first '>', giving "<a>" and not the whole text.
            if (const char* result = Match(s, end + 1))
            {
                return result;
            }
            if (s < m_sourceEnd && ItemMatches(Byte(s), p, end))
            {
                ++s;
            }
            else
            {
                return nullptr;
            }
        }
    }

    const char* OpenCapture(const char* s, const char* p, ptrdiff_t kind)
    {
        if (m_level >= kMaxCaptures)
        {
            luaL_error(m_thread, "too many captures");
        }
        // Recorded before the recursion, because the rest of the pattern may close this capture or
        // refer to it.
        m_captures[m_level].start = s;
        m_captures[m_level].length = kind;
        ++m_level;
        const char* result = Match(s, p);
        if (result == nullptr)
        {
            // Undone on failure so that a caller trying another way finds the captures as they
            // were.
            --m_level;
        }
        return result;
    }

    const char* CloseCapture(const char* s, const char* p)
    {
        // Looks back for the innermost capture still open. In "(a(b))" the first ')' closes the
        // second capture, and the next ')' passes over it to the first.
        int open = m_level - 1;
        while (open >= 0 && m_captures[open].length != kOpenCapture)
        {
            --open;
        }
        if (open < 0)
        {
            luaL_error(m_thread, "invalid pattern capture");
        }
        m_captures[open].length = s - m_captures[open].start;
        const char* result = Match(s, p);
        if (result == nullptr)
        {
            // Opened again for the caller, which may try a different length and reach this ')'
            // once more.
            m_captures[open].length = kOpenCapture;
        }
        return result;
    }

    // %bxy at `s` (p at x): the end of the balanced run, or null.
    const char* MatchBalance(const char* s, const char* p)
    {
        // Both delimiter bytes must be present, as the caller goes on four bytes after the '%'.
        if (p + 1 >= m_patternEnd)
        {
            luaL_error(m_thread, "unbalanced pattern");
        }
        if (s >= m_sourceEnd || *s != p[0])
        {
            return nullptr;
        }
        const char open = p[0];
        const char close = p[1];
        // The opening byte is already counted. For "%b()" on "f(a(b)c)" at offset 1 the depth goes
        // 1, 2, 1, 0 and the result is offset 8.
        int depth = 1;
        while (++s < m_sourceEnd)
        {
            Step();
            // Tested before the opening byte, so when both delimiters are the same the next one
            // closes the run.
            if (*s == close)
            {
                if (--depth == 0)
                {
                    return s + 1;
                }
            }
            else if (*s == open)
            {
                ++depth;
            }
        }
        return nullptr;
    }

    // %1 .. %9 at `s`: the end of a copy of that closed capture, or null.
    const char* MatchBackReference(const char* s, char digit)
    {
        // "%1" gives index 0; "%0" gives -1 and is refused below.
        const int index = digit - '1';
        if (index < 0 || index >= m_level || m_captures[index].length == kOpenCapture)
        {
            luaL_error(m_thread, "invalid capture index");
        }
        const ptrdiff_t length = m_captures[index].length;
        // A position capture has a negative length and never matches. The remaining size is
        // checked before memcmp so that it cannot read past the subject.
        if (length < 0 || m_sourceEnd - s < length ||
            std::memcmp(m_captures[index].start, s, static_cast<size_t>(length)) != 0)
        {
            return nullptr;
        }
        return s + length;
    }

    lua_State* m_thread;
    const char* m_sourceBegin;
    const char* m_sourceEnd;
    const char* m_patternEnd;
    int m_level = 0;
    int m_depth = 0;
    uint64_t m_work = 0;
    Capture m_captures[kMaxCaptures];
};

// A 1-based position, negative from the end, as an offset into a text of `size` bytes.
ptrdiff_t RelativePosition(lua_Integer position, size_t size)
{
    if (position >= 0)
    {
        return static_cast<ptrdiff_t>(position);
    }
    // The result is still 1-based: for size 5, -1 gives 5 and -5 gives 1. A position before the
    // start, such as -7, gives -1, and the caller has to clamp it.
    return static_cast<ptrdiff_t>(size) + static_cast<ptrdiff_t>(position) + 1;
}

// The first occurrence of [needle, needle + needleSize) in the haystack; null.
const char* FindPlain(const char* haystack, size_t haystackSize, const char* needle,
                      size_t needleSize)
{
    // An empty text is found at once, which also keeps needle[0] and needleSize - 1 below
    // meaningful.
    if (needleSize == 0)
    {
        return haystack;
    }
    if (needleSize > haystackSize)
    {
        return nullptr;
    }
    // The last place where the needle still fits; memchr searches up to it, including it, so the
    // memcmp stays inside the haystack.
    const char* last = haystack + (haystackSize - needleSize);
    for (const char* at = haystack; at <= last; ++at)
    {
        at = static_cast<const char*>(
            std::memchr(at, needle[0], static_cast<size_t>(last - at) + 1));
        if (at == nullptr)
        {
            return nullptr;
        }
        if (std::memcmp(at + 1, needle + 1, needleSize - 1) == 0)
        {
            return at;
        }
    }
    return nullptr;
}

// string.find and string.match.
int FindOrMatch(lua_State* thread, bool find)
{
    size_t sourceSize = 0;
    size_t patternSize = 0;
    const char* source = luaL_checklstring(thread, 1, &sourceSize);
    const char* pattern = luaL_checklstring(thread, 2, &patternSize);
    // Becomes a 0-based offset. For a subject of 5 bytes, -2 gives 4 and then 3; position 0 gives
    // -1, raised to 0 below; position 10 gives 9, lowered to 5.
    ptrdiff_t start = RelativePosition(luaL_optinteger(thread, 3, 1), sourceSize) - 1;
    if (start < 0)
    {
        start = 0;
    }
    else if (static_cast<size_t>(start) > sourceSize)
    {
        start = static_cast<ptrdiff_t>(sourceSize);
    }
    // The plain search applies to find alone, when argument 4 is true or the pattern has no
    // special byte. It runs no matcher and counts no steps.
    if (find && (lua_toboolean(thread, 4) != 0 || std::strpbrk(pattern, kSpecials) == nullptr))
    {
        const char* found = FindPlain(source + start, sourceSize - static_cast<size_t>(start),
                                      pattern, patternSize);
        if (found != nullptr)
        {
            lua_pushinteger(thread, static_cast<lua_Integer>(found - source + 1));
            // The last byte's 1-based position: "ll" in "hello" is at offset 2, giving 3 and 4. An
            // empty text at offset 0 gives 1 and 0.
            lua_pushinteger(thread, static_cast<lua_Integer>(found - source + patternSize));
            return 2;
        }
        lua_pushnil(thread);
        return 1;
    }
    Matcher matcher(thread, source, sourceSize, pattern);
    const bool anchored = *pattern == '^';
    const char* p = anchored ? pattern + 1 : pattern;
    const char* s = source + start;
    // Tests after the attempt, so the end of the subject is tried as well and an empty match can
    // succeed there. An anchored pattern gets a single attempt.
    do
    {
        if (const char* end = matcher.MatchAt(s, p))
        {
            if (find)
            {
                lua_pushinteger(thread, static_cast<lua_Integer>(s - source + 1));
                // The end is exclusive and 0-based, which equals the inclusive 1-based position of
                // the last byte.
                lua_pushinteger(thread, static_cast<lua_Integer>(end - source));
                return matcher.PushCaptures(nullptr, nullptr) + 2;
            }
            return matcher.PushCaptures(s, end);
        }
    } while (s++ < matcher.GetSourceEnd() && !anchored);
    lua_pushnil(thread);
    return 1;
}

int StringFind(lua_State* thread)
{
    return FindOrMatch(thread, true);
}

int StringMatch(lua_State* thread)
{
    return FindOrMatch(thread, false);
}

// The gmatch iterator: up-values subject, pattern and the offset to go on from.
int GmatchNext(lua_State* thread)
{
    size_t sourceSize = 0;
    const char* source = lua_tolstring(thread, lua_upvalueindex(1), &sourceSize);
    const char* pattern = lua_tostring(thread, lua_upvalueindex(2));
    // A new matcher for each step of the iteration, so the work limit applies to one step and not
    // to the whole loop.
    Matcher matcher(thread, source, sourceSize, pattern);
    const lua_Integer offset = lua_tointeger(thread, lua_upvalueindex(3));
    // True after an empty match at the very end, which stores the size plus one; no values then
    // end the script's loop.
    if (offset < 0 || static_cast<size_t>(offset) > sourceSize)
    {
        return 0;
    }
    for (const char* s = source + offset; s <= matcher.GetSourceEnd(); ++s)
    {
        // The pattern is passed whole: here '^' is no anchor and matches itself.
        if (const char* end = matcher.MatchAt(s, pattern))
        {
            lua_Integer next = end - source;
            if (end == s)
            {
                ++next;  // an empty match moves on by one
            }
            // Stored before the captures are pushed, so that these are on top of the stack as the
            // results.
            lua_pushinteger(thread, next);
            lua_replace(thread, lua_upvalueindex(3));
            return matcher.PushCaptures(s, end);
        }
    }
    return 0;
}

int StringGmatch(lua_State* thread)
{
    // These checks also turn a number into a string in its stack slot, so the iterator can rely on
    // both up-values being strings.
    luaL_checkstring(thread, 1);
    luaL_checkstring(thread, 2);
    // Drops extra arguments, so that the two texts and the offset become the closure's three
    // up-values.
    lua_settop(thread, 2);
    lua_pushinteger(thread, 0);
    lua_pushcclosure(thread, GmatchNext, 3);
    return 1;
}

// Adds the replacement text (argument 3) for the match [s, e), with %0 .. %9 and %%.
void AddReplacementText(Matcher& matcher, luaL_Buffer& buffer, const char* s, const char* e)
{
    lua_State* thread = buffer.L;
    size_t size = 0;
    const char* text = lua_tolstring(thread, 3, &size);
    for (size_t i = 0; i < size; ++i)
    {
        if (text[i] != kEscape)
        {
            luaL_addchar(&buffer, text[i]);
            continue;
        }
        ++i;  // at the end of the text this is the terminating zero, added as it is
        const unsigned char next = static_cast<unsigned char>(text[i]);
        if (!IsDigit(next))
        {
            luaL_addchar(&buffer, static_cast<char>(next));
        }
        else if (next == '0')
        {
            luaL_addlstring(&buffer, s, static_cast<size_t>(e - s));
        }
        else
        {
            // The digit '1' is capture 0. The value is pushed and then taken off by the buffer.
            matcher.PushCapture(next - '1', s, e);
            luaL_addvalue(&buffer);
        }
    }
}

// Adds the replacement of the match [s, e) by the text, table or function argument 3.
void AddReplacement(Matcher& matcher, luaL_Buffer& buffer, const char* s, const char* e)
{
    lua_State* thread = buffer.L;
    switch (lua_type(thread, 3))
    {
        case LUA_TNUMBER:
        case LUA_TSTRING:
            AddReplacementText(matcher, buffer, s, e);
            return;
        case LUA_TFUNCTION:
        {
            // Argument 3 is addressed from the bottom of the stack, because the buffer may keep
            // pieces of its own above the arguments.
            lua_pushvalue(thread, 3);
            const int count = matcher.PushCaptures(s, e);
            lua_call(thread, count, 1);
            break;
        }
        case LUA_TTABLE:
            // The key is the first capture, or the whole match if the pattern has none; further
            // captures are not used.
            matcher.PushCapture(0, s, e);
            lua_gettable(thread, 3);
            break;
        default:
            return;
    }
    // A nil or false result from the function or the table means that the match is left unchanged.
    if (lua_toboolean(thread, -1) == 0)
    {
        lua_pop(thread, 1);
        lua_pushlstring(thread, s, static_cast<size_t>(e - s));  // keeps the original
    }
    else if (!lua_isstring(thread, -1))
    {
        luaL_error(thread, "invalid replacement value (a %s)", luaL_typename(thread, -1));
    }
    luaL_addvalue(&buffer);
}

int StringGsub(lua_State* thread)
{
    size_t sourceSize = 0;
    const char* source = luaL_checklstring(thread, 1, &sourceSize);
    const char* pattern = luaL_checkstring(thread, 2);
    const int replacementType = lua_type(thread, 3);
    // The default never cuts the work short: a subject of n bytes allows at most n + 1 matches, an
    // empty one before each byte and one at the end.
    const lua_Integer maxCount =
        luaL_optinteger(thread, 4, static_cast<lua_Integer>(sourceSize) + 1);
    luaL_argcheck(thread,
                  replacementType == LUA_TNUMBER || replacementType == LUA_TSTRING ||
                      replacementType == LUA_TFUNCTION || replacementType == LUA_TTABLE,
                  3, "string/function/table expected");
    Matcher matcher(thread, source, sourceSize, pattern);
    const bool anchored = *pattern == '^';
    const char* p = anchored ? pattern + 1 : pattern;
    luaL_Buffer buffer;
    luaL_buffinit(thread, &buffer);
    const char* s = source;
    lua_Integer count = 0;
    // A count of zero or less skips the loop, and the subject is returned unchanged with 0
    // replacements.
    while (count < maxCount)
    {
        const char* end = matcher.MatchAt(s, p);
        if (end != nullptr)
        {
            ++count;
            AddReplacement(matcher, buffer, s, end);
        }
        // Only a match that is not empty moves s by itself. After an empty one the next byte is
        // copied, so the loop always advances: an empty pattern with "-" turns "abc" into
        // "-a-b-c-" with count 4.
        if (end != nullptr && end > s)
        {
            s = end;
        }
        else if (s < matcher.GetSourceEnd())
        {
            luaL_addchar(&buffer, *s++);
        }
        else
        {
            break;
        }
        if (anchored)
        {
            break;
        }
    }
    // Copies what was not visited, after an anchored attempt or once the count is reached.
    luaL_addlstring(&buffer, s, static_cast<size_t>(matcher.GetSourceEnd() - s));
    luaL_pushresult(&buffer);
    lua_pushinteger(thread, count);
    return 2;
}
// string.rep (text, count): the library's rep adds the text count times whatever its length,
// so an empty text repeated two billion times kept the program busy for seconds outside the
// instruction count. Here an empty result is made at once, and every other repetition adds at
// least one byte under the state's memory limit.
int StringRep(lua_State* thread)
{
    size_t size = 0;
    const char* text = luaL_checklstring(thread, 1, &size);
    const lua_Integer count = luaL_checkinteger(thread, 2);
    if (count <= 0 || size == 0)
    {
        lua_pushliteral(thread, "");
        return 1;
    }
    // Dividing avoids the overflow that multiplying count and size could cause. Both are above
    // zero here, so the cast and the division are valid.
    if (static_cast<uint64_t>(count) > SIZE_MAX / size)
    {
        return luaL_error(thread, "resulting string too large");
    }
    luaL_Buffer buffer;
    luaL_buffinit(thread, &buffer);
    for (lua_Integer i = 0; i < count; ++i)
    {
        luaL_addlstring(&buffer, text, size);
    }
    luaL_pushresult(&buffer);
    return 1;
}
}  // namespace

// Overwrites the fields in the existing table, so the string library has to be opened first;
// without a table of that name nothing happens. The stack is left as it was.
void InstallBoundedPatterns(lua_State* thread)
{
    lua_getfield(thread, LUA_GLOBALSINDEX, "string");
    if (!lua_istable(thread, -1))
    {
        lua_pop(thread, 1);
        return;
    }
    const struct
    {
        const char* name;
        lua_CFunction function;
    } functions[] = {
        {"find", StringFind}, {"match", StringMatch}, {"gmatch", StringGmatch},
        {"gsub", StringGsub}, {"rep", StringRep},
    };
    for (const auto& entry : functions)
    {
        lua_pushcfunction(thread, entry.function);
        lua_setfield(thread, -2, entry.name);
    }
    lua_getfield(thread, -1, "gfind");
    // The alias is replaced only where the state already has it, so that the old function is not
    // left reachable under this name and no new name appears.
    const bool hasAlias = !lua_isnil(thread, -1);
    lua_pop(thread, 1);
    if (hasAlias)
    {
        lua_pushcfunction(thread, StringGmatch);
        lua_setfield(thread, -2, "gfind");
    }
    lua_pop(thread, 1);
}
}  // namespace velloc
