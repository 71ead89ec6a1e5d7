/*
 * Loading checks that the path is a file, limits its size, reads it whole and parses it from
 * memory; writing builds the same layout in a byte vector. The parser walks nested bounded
 * cursors, for the file, the RIFF body and the current chunk, so a wrong size in the file cannot
 * lead a read outside its enclosing part. Reader and writer share one format check, which the
 * later arithmetic relies on. Results reach the caller's wave data on success alone.
 */
#include "engine/murmel/wavefile.h"

#include <cstring>

#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"

namespace murmel
{
namespace
{
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The sub-format of an extensible format chunk that means PCM, after its first two bytes (1).
constexpr uint8_t kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// A bounded little-endian reader over the file's bytes.
class Cursor
{
public:
    Cursor(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // The offset never passes the size, because every advance is checked against this value first;
    // the subtraction therefore cannot wrap. The cursor does not own the bytes, which must outlive
    // it.
    size_t remaining() const { return m_size - m_offset; }
    // Takes an array of five: four characters and the terminator, which is not compared. On a
    // mismatch the offset stays where it was.
    bool tag(const char (&expected)[5])
    {
        if (remaining() < 4 || std::memcmp(m_data + m_offset, expected, 4) != 0)
        {
            return false;
        }
        m_offset += 4;
        return true;
    }
    bool readTag(char (&out)[5])
    {
        if (remaining() < 4)
        {
            return false;
        }
        std::memcpy(out, m_data + m_offset, 4);
        out[4] = '\0';
        m_offset += 4;
        return true;
    }
    bool u16(uint16_t& out)
    {
        if (remaining() < 2)
        {
            return false;
        }
        // Built from single bytes, so neither the machine's byte order nor alignment matters: 0x44
        // 0xAC gives 0xAC44, or 44100.
        out = static_cast<uint16_t>(m_data[m_offset] | (m_data[m_offset + 1] << 8));
        m_offset += 2;
        return true;
    }
    bool u32(uint32_t& out)
    {
        if (remaining() < 4)
        {
            return false;
        }
        out = 0;
        // Runs from the highest byte down, so each shift makes room for the next lower one: 44 AC
        // 00 00 gives 0x0000AC44.
        for (int i = 3; i >= 0; --i)
        {
            out = (out << 8) | m_data[m_offset + static_cast<size_t>(i)];
        }
        m_offset += 4;
        return true;
    }
    bool skip(size_t count)
    {
        if (remaining() < count)
        {
            return false;
        }
        m_offset += count;
        return true;
    }
    const uint8_t* here() const { return m_data + m_offset; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
};

struct Format
{
    // For an extensible chunk this is replaced by the sub-format when that one is recognised, so
    // the check below sees a single kind of tag.
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
};

// Empty when the format is one the library plays, else why not.
std::string CheckFormat(const Format& f)
{
    if (f.tag != kFormatPcm)
    {
        return "not PCM (format " + std::to_string(f.tag) + ")";
    }
    if (f.bits != 16)
    {
        return std::to_string(f.bits) + " bits per sample, not 16";
    }
    if (f.channels < 1 || f.channels > 2)
    {
        return std::to_string(f.channels) + " channels, not 1 or 2";
    }
    if (f.sampleRate < 8000 || f.sampleRate > 192000)
    {
        return "sample rate " + std::to_string(f.sampleRate) + " outside 8000 to 192000";
    }
    // Stereo at 44100 needs a block of 4 and a byte rate of 176400. The channel and rate limits
    // above keep the product small (at most 768000), and a format that passes has a block size of
    // 2 or 4, never 0, which the division in ReadWave needs.
    if (f.blockAlign != f.channels * 2u || f.byteRate != f.sampleRate * f.blockAlign)
    {
        return "block size or byte rate do not match the format";
    }
    return {};
}

// Writes the low 16 bits, low byte first, and ignores the rest; Put32 passes it the lower half and
// then the upper.
void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    // Copies exactly four characters without the terminator, so the tag must have at least four.
    out.insert(out.end(), tag, tag + 4);
}
}  // namespace

float WaveData::seconds() const
{
    // Divides in double and narrows the result afterwards, so a large frame count is not rounded
    // before the division.
    return sampleRate > 0 ? static_cast<float>(static_cast<double>(frameCount()) / sampleRate)
                          : 0.0f;
}

// Sets `error` on failure and leaves it alone on success; `out` is untouched until a whole data
// chunk has been converted.
bool ReadWave(const uint8_t* data, size_t size, WaveData& out, std::string& error)
{
    // A null pointer with size 0 passes, as an empty vector may give one; it then fails at the
    // first tag without being read.
    if (data == nullptr && size != 0)
    {
        error = "no data";
        return false;
    }
    Cursor file(data, size);
    uint32_t riffSize = 0;
    if (!file.tag("RIFF") || !file.u32(riffSize) || !file.tag("WAVE"))
    {
        error = "not a RIFF wave file";
        return false;
    }
    // The RIFF size includes the WAVE tag already read, hence the 4. Testing for less than 4 first
    // keeps the subtraction from wrapping. A 52-byte file states 44 and has 40 bytes left here.
    if (riffSize < 4 || riffSize - 4 > file.remaining())
    {
        error = "RIFF size beyond the end of the file";
        return false;
    }
    // Bytes after the stated RIFF size are outside this cursor and are ignored.
    Cursor body(file.here(), riffSize - 4);
    Format format;
    bool haveFormat = false;
    while (body.remaining() > 0)
    {
        char id[5] = {};
        uint32_t chunkSize = 0;
        // Fewer than 8 bytes left over cannot hold a chunk header and fail here too; if not even
        // the tag fits, the name in the message is empty.
        if (!body.readTag(id) || !body.u32(chunkSize) || chunkSize > body.remaining())
        {
            error = "chunk '" + std::string(id) + "' beyond the end of the file";
            return false;
        }
        // A cursor of its own: reading from it does not move `body`, so the skip at the loop's end
        // passes the whole chunk however much of it was read.
        Cursor chunk(body.here(), chunkSize);
        if (std::strcmp(id, "fmt ") == 0)
        {
            if (haveFormat || !chunk.u16(format.tag) || !chunk.u16(format.channels) ||
                !chunk.u32(format.sampleRate) || !chunk.u32(format.byteRate) ||
                !chunk.u16(format.blockAlign) || !chunk.u16(format.bits))
            {
                error = "format chunk short or given twice";
                return false;
            }
            if (format.tag == kFormatExtensible)
            {
                // cbSize, valid bits and channel mask, then the sub-format.
                uint16_t subFormat = 0;
                if (!chunk.skip(8) || !chunk.u16(subFormat) || chunk.remaining() < 14)
                {
                    error = "extensible format chunk short";
                    return false;
                }
                // With any other sub-format the tag stays 0xFFFE, and the check below refuses it
                // as format 65534.
                if (std::memcmp(chunk.here(), kPcmGuidTail, sizeof(kPcmGuidTail)) == 0)
                {
                    format.tag = subFormat;
                }
            }
            if (const std::string why = CheckFormat(format); !why.empty())
            {
                error = why;
                return false;
            }
            haveFormat = true;
        }
        else if (std::strcmp(id, "data") == 0)
        {
            // Until a format has passed the check the block size may be 0, and the remainder below
            // would divide by it.
            if (!haveFormat)
            {
                error = "sound data before the format chunk";
                return false;
            }
            if (chunkSize % format.blockAlign != 0)
            {
                error = "sound data holds no whole frames";
                return false;
            }
            WaveData wave;
            wave.sampleRate = static_cast<int32_t>(format.sampleRate);
            wave.channels = format.channels;
            // The size is a multiple of 2 or 4 by now, so the halving is exact. An empty data
            // chunk is accepted and gives a wave without samples.
            wave.samples.resize(chunkSize / 2);
            const uint8_t* bytes = chunk.here();
            for (size_t i = 0; i < wave.samples.size(); ++i)
            {
                // Joined as unsigned and then reinterpreted as signed: bytes 00 80 give 0x8000,
                // which is -32768.
                wave.samples[i] = static_cast<int16_t>(
                    static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
            }
            // The first data chunk ends the parse; whatever follows it is not looked at.
            out = std::move(wave);
            return true;
        }
        // Chunks are padded to even sizes; a missing pad byte at the very end is tolerated.
        const size_t padded = chunkSize + (chunkSize & 1u);
        // A chunk of 5 bytes is skipped as 6, or as 5 when nothing follows it. Its own size was
        // checked against the body above, so at most the pad byte is left out.
        if (!body.skip(padded < body.remaining() ? padded : body.remaining()))
        {
            error = "chunk '" + std::string(id) + "' beyond the end of the file";
            return false;
        }
    }
    error = haveFormat ? "no sound data" : "no format chunk";
    return false;
}

// Returns an empty vector for a wave the reader's format check would refuse, for samples that do
// not fill whole frames, or for too much data.
std::vector<uint8_t> WriteWave(const WaveData& wave)
{
    Format format;
    format.tag = kFormatPcm;
    // A channel count outside 1 to 2 becomes 0 instead of being cut to 16 bits, where 65537 would
    // turn into a valid 1.
    format.channels =
        static_cast<uint16_t>(wave.channels > 0 && wave.channels <= 2 ? wave.channels : 0);
    format.sampleRate = wave.sampleRate > 0 ? static_cast<uint32_t>(wave.sampleRate) : 0u;
    format.blockAlign = static_cast<uint16_t>(format.channels * 2u);
    format.byteRate = format.sampleRate * format.blockAlign;
    format.bits = 16;
    const size_t dataBytes = wave.samples.size() * 2;
    // The order matters: the format check refuses 0 channels, so the remainder after it never
    // divides by zero.
    if (!CheckFormat(format).empty() || wave.samples.size() % format.channels != 0 ||
        dataBytes > kMaxWaveFileBytes)
    {
        return {};
    }
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // 36 is the WAVE tag (4), the format chunk with its header (24) and the data header (8). With
    // 200 bytes of sound the field holds 236 and the file has 244 bytes. Two bytes per sample keep
    // the data even, so no pad byte is needed.
    Put32(out, static_cast<uint32_t>(36 + dataBytes));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, format.tag);
    Put16(out, format.channels);
    Put32(out, format.sampleRate);
    Put32(out, format.byteRate);
    Put16(out, format.blockAlign);
    Put16(out, format.bits);
    PutTag(out, "data");
    Put32(out, static_cast<uint32_t>(dataBytes));
    for (const int16_t sample : wave.samples)
    {
        Put16(out, static_cast<uint16_t>(sample));
    }
    return out;
}

WaveLoad LoadWaveFile(const std::string& path, WaveData& out)
{
    // The one outcome that is not traced: having no file is distinct from having one that is
    // refused.
    if (fs::FilePath::GetFileType(path) != fs::FileTypeFile)
    {
        return WaveLoad::Missing;
    }
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    if (!stream)
    {
        dbTracef("MURMEL -- sound file '%s' refused: it does not open", path.c_str());
        return WaveLoad::Refused;
    }
    const uint64_t length = stream.Length();
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (length > kMaxWaveFileBytes)
    {
        dbTracef("MURMEL -- sound file '%s' refused: %llu bytes, more than %zu", path.c_str(),
                 static_cast<unsigned long long>(length), kMaxWaveFileBytes);
        return WaveLoad::Refused;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    // A short read counts as a failure; the rest of the buffer would otherwise be parsed as zeros.
    if (stream.Read(bytes.data(), bytes.size()) != bytes.size())
    {
        dbTracef("MURMEL -- sound file '%s' refused: read failed", path.c_str());
        return WaveLoad::Refused;
    }
    std::string error;
    if (!ReadWave(bytes.data(), bytes.size(), out, error))
    {
        dbTracef("MURMEL -- sound file '%s' refused: %s", path.c_str(), error.c_str());
        return WaveLoad::Refused;
    }
    return WaveLoad::Loaded;
}
}  // namespace murmel
