/*
 * Turns session messages into bytes and back, with optional zlib compression. One Walk per field
 * set fixes the layout, and Sizer, Writer and Reader each run it, so the size, the written bytes
 * and the parsing cannot drift apart. Sending goes through Encode, which writes the message and
 * keeps the compressed form only if it is shorter. Receiving goes through Decode, which inflates
 * under a size limit, then through Parse, which picks the message class by the type byte and the
 * source and rejects a malformed buffer. Compression state is kept per thread, so these functions
 * need no lock of their own.
 */
#include "shared/network/session/sessionmessage.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "engine/debug/trace.h"

namespace Net::SessionMessage
{
namespace
{
// Each message's layout is written once, as a walk over its fields; the walkers below size,
// write or read it.

class Sizer
{
public:
    // Each size here must match what Writer appends for the same field, because GetSize decides
    // both the limit check and the reserve.
    void U16(uint16_t&) { m_size += 2; }
    void I32(int32_t&) { m_size += 4; }
    // Length prefix, characters and terminating zero: "abc" takes 2 + 3 + 1 = 6 bytes.
    void Text16(std::string& text) { m_size += 2 + text.size() + 1; }
    void Bytes16(std::vector<uint8_t>& bytes) { m_size += 2 + bytes.size(); }
    void Bytes32(std::vector<uint8_t>& bytes) { m_size += 4 + bytes.size(); }
    void List16(std::vector<uint16_t>& list) { m_size += 2 + 2 * list.size(); }
    size_t Size() const { return m_size; }

private:
    size_t m_size = 1;  // the type byte
};

class Writer
{
public:
    explicit Writer(std::vector<uint8_t>& out) : m_out(out) {}
    void U16(uint16_t& value) { PutU16(value); }
    void I32(int32_t& value) { PutU32(static_cast<uint32_t>(value)); }
    void Text16(std::string& text)
    {
        // The prefix counts the terminating zero, so the longest string that fits has 65534
        // characters.
        if (!Fits16(text.size() + 1))
        {
            return;
        }
        // "abc" is written as 04 00 61 62 63 00.
        PutU16(static_cast<uint16_t>(text.size() + 1));
        m_out.insert(m_out.end(), text.begin(), text.end());
        m_out.push_back(0);
    }
    void Bytes16(std::vector<uint8_t>& bytes)
    {
        if (!Fits16(bytes.size()))
        {
            return;
        }
        PutU16(static_cast<uint16_t>(bytes.size()));
        m_out.insert(m_out.end(), bytes.begin(), bytes.end());
    }
    void Bytes32(std::vector<uint8_t>& bytes)
    {
        // The whole message is bounded by kMaxMessageBytes, far below 32 bits.
        PutU32(static_cast<uint32_t>(bytes.size()));
        m_out.insert(m_out.end(), bytes.begin(), bytes.end());
    }
    void List16(std::vector<uint16_t>& list)
    {
        // Counts elements, not bytes: a full list of 65535 ids takes 2 + 131070 bytes.
        if (!Fits16(list.size()))
        {
            return;
        }
        PutU16(static_cast<uint16_t>(list.size()));
        for (uint16_t value : list)
        {
            PutU16(value);
        }
    }
    bool Ok() const { return m_ok; }

private:
    bool Fits16(size_t length)
    {
        if (length > std::numeric_limits<uint16_t>::max())
        {
            // The failed field is skipped but the walk goes on, so the bytes are unusable from
            // here. MessageOf::Write checks Ok() and clears them.
            m_ok = false;
            return false;
        }
        return true;
    }
    void PutU16(uint16_t value)
    {
        // Low byte first, whatever the machine's own order: 0x1234 becomes 34 12.
        m_out.push_back(static_cast<uint8_t>(value));
        m_out.push_back(static_cast<uint8_t>(value >> 8));
    }
    void PutU32(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            m_out.push_back(static_cast<uint8_t>(value >> shift));
        }
    }

    std::vector<uint8_t>& m_out;
    bool m_ok = true;
};

// Reads fields from a buffer, each length checked against what remains. After the first
// failure every later field reads nothing.
class Reader
{
public:
    // Starts past the type byte, so the buffer must hold at least one byte. With size 0 the
    // subtraction in Has would wrap around and let reads run past the end.
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size), m_pos(1) {}
    void U16(uint16_t& value)
    {
        if (Has(2))
        {
            value = GetU16();
        }
    }
    void I32(int32_t& value)
    {
        if (Has(4))
        {
            value = static_cast<int32_t>(GetU32());
        }
    }
    void Text16(std::string& text)
    {
        uint16_t length = 0;
        U16(length);
        // If the length itself could not be read, it is still 0 but m_ok is already false, so
        // Has(0) fails too and the text is left alone.
        if (Has(length))
        {
            // The terminating zero is not part of the string.
            const char* start = reinterpret_cast<const char*>(m_data + m_pos);
            // A length of 0 gives an empty string, as does 1, which is the zero alone; without the
            // test, 0 - 1 would turn into a huge count.
            text.assign(start, length > 0 ? length - 1 : 0);
            m_pos += length;
        }
    }
    void Bytes16(std::vector<uint8_t>& bytes)
    {
        uint16_t length = 0;
        U16(length);
        TakeBytes(length, bytes);
    }
    void Bytes32(std::vector<uint8_t>& bytes)
    {
        size_t length = 0;
        if (Has(4))
        {
            length = GetU32();
        }
        TakeBytes(length, bytes);
    }
    void List16(std::vector<uint16_t>& list)
    {
        uint16_t count = 0;
        U16(count);
        // Checked before the resize, so a large count in a short buffer cannot make the list
        // allocate. Widened first, so that doubling is done in size_t.
        if (Has(2 * static_cast<size_t>(count)))
        {
            list.resize(count);
            for (uint16_t& value : list)
            {
                value = GetU16();
            }
        }
    }
    // Every field read and nothing left over.
    bool Complete() const { return m_ok && m_pos == m_size; }
    bool Ok() const { return m_ok; }

private:
    bool Has(size_t length)
    {
        // Compares with what remains instead of adding to m_pos, so a huge length cannot overflow.
        // m_pos stays at or below m_size, which keeps the subtraction from wrapping.
        if (!m_ok || length > m_size - m_pos)
        {
            m_ok = false;
        }
        return m_ok;
    }
    void TakeBytes(size_t length, std::vector<uint8_t>& bytes)
    {
        if (Has(length))
        {
            bytes.assign(m_data + m_pos, m_data + m_pos + length);
            m_pos += length;
        }
    }
    // Does no check of its own: the caller must have passed Has for the bytes first, as List16
    // does once for the whole list.
    uint16_t GetU16()
    {
        uint16_t value = static_cast<uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
        m_pos += 2;
        return value;
    }
    uint32_t GetU32()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
        {
            // Widened before the shift, so that a top byte of 0x80 or more does not shift into the
            // sign of an int.
            value |= static_cast<uint32_t>(m_data[m_pos + i]) << (8 * i);
        }
        m_pos += 4;
        return value;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos;
    bool m_ok = true;
};

template <class IO>
void Walk(IO& io, SeekFields& f)
{
    // The order of calls in a Walk is the order on the wire, for sending and receiving alike.
    // Reordering, adding or removing a line changes the format for both ends.
    io.U16(f.magic);
}
template <class IO>
void Walk(IO& io, RequestJoinFields& f)
{
    io.Text16(f.joinerAddress);
    io.Bytes16(f.customData);
    io.Text16(f.sessionAddress);
}
template <class IO>
void Walk(IO& io, IntegrityCheckFields& f)
{
    io.List16(f.peerIds);
}
template <class IO>
void Walk(IO& io, SeekResponseFields& f)
{
    io.Text16(f.hostAddress);
    io.Bytes16(f.sessionData);
}
template <class IO>
void Walk(IO& io, RequestJoinResponseFields& f)
{
    io.Bytes16(f.customData);
    io.Text16(f.reasonText);
    io.I32(f.reasonCode);
}
template <class IO>
void Walk(IO& io, AddPeerFields& f)
{
    // Peer 7 with address "ab" and no custom data: 1 type byte, 2 for the id, 2 + 3 for the
    // address and 2 for the empty data make 10 bytes.
    io.U16(f.peerId);
    io.Text16(f.address);
    io.Bytes16(f.customData);
}
template <class IO>
void Walk(IO& io, RemovePeerFields& f)
{
    io.U16(f.peerId);
    io.I32(f.reasonCode);
    io.Text16(f.reasonText);
}
template <class IO>
void Walk(IO& io, GameDataFields& f)
{
    io.U16(f.sourcePeerId);
    io.I32(f.channel);
    // A 32-bit length, so the data is not held to the 65535 bytes that Bytes16 can carry.
    io.Bytes32(f.data);
}
template <class IO>
void Walk(IO& io, GameVoiceFields& f)
{
    io.Bytes16(f.data);
}
template <class IO>
void Walk(IO& io, RouteCheckFields& f)
{
    io.U16(f.peerId);
    io.Text16(f.sessionAddress);
}
// No fields: the message is its type byte and GetSize answers 1.
template <class IO>
void Walk(IO&, NudgeFields&)
{
}
template <class IO>
void Walk(IO& io, PeerVerificationFields& f)
{
    io.U16(f.peerId);
    io.Bytes32(f.data);
}
template <class IO>
void Walk(IO& io, ExtendedAckFields& f)
{
    io.List16(f.sequenceNumbers);
}

// Whether a fully read buffer is valid for the type: most layouts must end exactly at the
// end of the buffer; a seek needs its magic and may carry more; a nudge is its type byte.
bool IsValidRead(const Reader& reader, const SeekFields& f)
{
    // Ok and not Complete, since bytes after the magic are allowed. A buffer too short for the
    // magic fails in Ok.
    return reader.Ok() && f.magic == kSeekMagic;
}
bool IsValidRead(const Reader&, const NudgeFields&)
{
    return true;
}
// Used for every field set without an overload of its own, because a plain function wins over a
// template on an equal match. A new layout is therefore strict unless an overload above says
// otherwise.
template <class Fields>
bool IsValidRead(const Reader& reader, const Fields&)
{
    return reader.Complete();
}

// Null for a code without a name here; Inflate then traces the number instead.
const char* UncompressResultText(int result)
{
    switch (result)
    {
        case Z_STREAM_END:
            return "Z_STREAM_END";
        case Z_NEED_DICT:
            return "Z_NEED_DICT";
        case Z_VERSION_ERROR:
            return "Z_VERSION_ERROR";
        case Z_MEM_ERROR:
            return "Z_MEM_ERROR";
        case Z_DATA_ERROR:
            return "Z_DATA_ERROR";
        case Z_STREAM_ERROR:
            return "Z_STREAM_ERROR";
        default:
            return nullptr;
    }
}

// Limits which types each kind of source may send. Create asks this first, so a peer cannot, for
// example, have a join request parsed. A new type must be added here as well as in Create, or it
// is refused from every source.
bool IsTypeFrom(uint8_t type, Source source)
{
    switch (source)
    {
        case Source::kPeer:
            return type == kIntegrityCheck || type == kRequestJoinResponse || type == kAddPeer ||
                   type == kRemovePeer || type == kDropoutPeer || type == kGameData ||
                   type == kGameVoice || type == kPeerVerification || type == kExtendedAck;
        case Source::kIntroduction:
            return type == kRequestJoin || type == kRouteCheck;
        case Source::kBroadcast:
            return type == kSeek || type == kSeekResponse;
    }
    return false;
}

template <class T>
MessagePtr Make()
{
    return MessagePtr(new T());
}
}  // namespace

// Fails on a short buffer, a wrong marker, or a last-fragment flag without the fragment flag. In
// that last case the fields have already been overwritten, so they mean nothing unless the result
// is true.
bool Header::Read(const uint8_t* data, size_t size)
{
    if (size < kSize || data[0] != kMarker)
    {
        return false;
    }
    flags = data[1];
    // Low byte first, matching Write: bytes 34 12 give 0x1234.
    sequence = static_cast<uint16_t>(data[2] | (data[3] << 8));
    ack = static_cast<uint16_t>(data[4] | (data[5] << 8));
    return (flags & kLastFragment) == 0 || (flags & kFragment) != 0;
}

void Header::Write(std::vector<uint8_t>& out) const
{
    out.insert(out.end(),
               {kMarker, flags, static_cast<uint8_t>(sequence), static_cast<uint8_t>(sequence >> 8),
                static_cast<uint8_t>(ack), static_cast<uint8_t>(ack >> 8)});
}

uint16_t NextSequence(uint16_t current)
{
    // Wraps from 65535 to 1, so 0 is never returned.
    return current == std::numeric_limits<uint16_t>::max() ? 1 : static_cast<uint16_t>(current + 1);
}

bool IsNewer(uint16_t a, uint16_t b)
{
    // True when b comes after a, counting across the wrap. (5, 6) is true; (65535, 1) is true
    // because 65534 is above 0x7FFF; (6, 5) and equal numbers are false. At a distance of exactly
    // 0x8000 one direction is true and the other false, so the two never both claim to be ahead.
    return (a < b && b - a < 0x8000) || (b < a && a - b > 0x7FFF);
}

template <uint8_t kType, class Fields>
size_t MessageOf<kType, Fields>::GetSize() const
{
    Sizer sizer;
    // The walkers take fields by non-const reference because Reader fills them. Sizer only looks,
    // so dropping the const changes nothing in the message.
    Walk(sizer, const_cast<Fields&>(static_cast<const Fields&>(*this)));
    return sizer.Size();
}

template <uint8_t kType, class Fields>
bool MessageOf<kType, Fields>::Write(std::vector<uint8_t>& out) const
{
    // The old content is dropped whatever happens, and each failure leaves the buffer empty, so a
    // caller cannot send half a message.
    out.clear();
    const size_t size = GetSize();
    if (size > kMaxMessageBytes)
    {
        return false;
    }
    out.reserve(size);
    out.push_back(kType);
    Writer writer(out);
    Walk(writer, const_cast<Fields&>(static_cast<const Fields&>(*this)));
    if (!writer.Ok())
    {
        out.clear();
        return false;
    }
    return true;
}

template <uint8_t kType, class Fields>
void MessageOf<kType, Fields>::Read(const uint8_t* data, size_t size)
{
    Fields& fields = *this;
    // Fields and type are reset first, so a message object that is read into twice keeps nothing
    // from the earlier buffer.
    fields = Fields();
    m_type = kInvalid;
    if (data == nullptr || size == 0 || size > kMaxMessageBytes || data[0] != kType)
    {
        return;
    }
    Reader reader(data, size);
    Walk(reader, fields);
    if (IsValidRead(reader, fields))
    {
        // Set last, once the whole buffer has passed. After a failed read some fields may be
        // filled, but the type stays kInvalid.
        m_type = kType;
    }
}

// The member functions are defined in this source file, so each type and field pair has to be
// instantiated here for other sources to link against it. A new message needs a line of its own,
// even when it shares its fields, as kDropoutPeer does with kRemovePeer.
template class MessageOf<kSeek, SeekFields>;
template class MessageOf<kRequestJoin, RequestJoinFields>;
template class MessageOf<kIntegrityCheck, IntegrityCheckFields>;
template class MessageOf<kSeekResponse, SeekResponseFields>;
template class MessageOf<kRequestJoinResponse, RequestJoinResponseFields>;
template class MessageOf<kAddPeer, AddPeerFields>;
template class MessageOf<kRemovePeer, RemovePeerFields>;
template class MessageOf<kDropoutPeer, RemovePeerFields>;
template class MessageOf<kGameData, GameDataFields>;
template class MessageOf<kGameVoice, GameVoiceFields>;
template class MessageOf<kRouteCheck, RouteCheckFields>;
template class MessageOf<kNudge, NudgeFields>;
template class MessageOf<kPeerVerification, PeerVerificationFields>;
template class MessageOf<kExtendedAck, ExtendedAckFields>;

MessagePtr Create(uint8_t type, Source source)
{
    if (!IsTypeFrom(type, source))
    {
        return nullptr;
    }
    switch (type)
    {
        case kSeek:
            return Make<SeekMessage>();
        case kRequestJoin:
            return Make<RequestJoinMessage>();
        case kIntegrityCheck:
            return Make<IntegrityCheckMessage>();
        case kSeekResponse:
            return Make<SeekResponseMessage>();
        case kRequestJoinResponse:
            return Make<RequestJoinResponseMessage>();
        case kAddPeer:
            return Make<AddPeerMessage>();
        case kRemovePeer:
            return Make<RemovePeerMessage>();
        case kDropoutPeer:
            return Make<DropoutPeerMessage>();
        case kGameData:
            return Make<GameDataMessage>();
        case kGameVoice:
            return Make<GameVoiceMessage>();
        case kRouteCheck:
            return Make<RouteCheckMessage>();
        case kNudge:
            return Make<NudgeMessage>();
        case kPeerVerification:
            return Make<PeerVerificationMessage>();
        case kExtendedAck:
            return Make<ExtendedAckMessage>();
        default:
            return nullptr;
    }
}

MessagePtr Parse(const uint8_t* data, size_t size, Source source)
{
    // Create is given data[0], so an empty buffer has to be refused before that.
    if (data == nullptr || size == 0)
    {
        return nullptr;
    }
    MessagePtr message = Create(data[0], source);
    if (message == nullptr)
    {
        return nullptr;
    }
    message->Read(data, size);
    // The type byte alone proves nothing about the rest: a cut-off or overlong body shows up here
    // and the message is dropped.
    if (!message->IsValid())
    {
        return nullptr;
    }
    return message;
}

namespace
{
// One deflate and one inflate stream a thread, set up once and reset for every message: a
// fresh deflate stream allocates and clears some 256 KiB, more than the rest of a send costs.
class ZStreams
{
public:
    ZStreams()
    {
        // A failed init is remembered, not reported: Deflate then answers 0 and Inflate
        // Z_MEM_ERROR, and a stream that was not set up is not ended.
        m_deflateReady = deflateInit(&m_deflate, Z_DEFAULT_COMPRESSION) == Z_OK;
        m_inflateReady = inflateInit(&m_inflate) == Z_OK;
    }
    ~ZStreams()
    {
        if (m_deflateReady)
        {
            deflateEnd(&m_deflate);
        }
        if (m_inflateReady)
        {
            inflateEnd(&m_inflate);
        }
    }
    // A copy would point at the same zlib state, and both destructors would end it.
    ZStreams(const ZStreams&) = delete;
    ZStreams& operator=(const ZStreams&) = delete;

    // The zlib stream of `data` (as compress() writes it) into `out`, which must hold
    // deflateBound bytes; its length, or 0 on failure.
    size_t Deflate(const uint8_t* data, size_t size, uint8_t* out, size_t capacity)
    {
        // Reset before use, so nothing of an earlier message, failed or not, carries over into
        // this one.
        if (!m_deflateReady || deflateReset(&m_deflate) != Z_OK)
        {
            return 0;
        }
        m_deflate.next_in = const_cast<Bytef*>(data);
        m_deflate.avail_in = static_cast<uInt>(size);
        m_deflate.next_out = out;
        m_deflate.avail_out = static_cast<uInt>(capacity);
        // All input goes in with a single call, so anything but Z_STREAM_END means that the output
        // did not fit or the stream failed.
        const int result = deflate(&m_deflate, Z_FINISH);
        // avail_out is the room left: with a capacity of 1000 and 700 left, the stream is 300
        // bytes long.
        return result == Z_STREAM_END ? capacity - m_deflate.avail_out : 0;
    }

    // Answers 0 when the deflate stream was not set up; Compress then allocates its minimum buffer
    // and Deflate fails.
    uLong Bound(size_t size) { return m_deflateReady ? deflateBound(&m_deflate, size) : 0; }

    // Inflates the whole stream into `out`; Z_OK with `*length` bytes, Z_BUF_ERROR when it
    // needs more room, another zlib code when the stream is bad (as uncompress() answers).
    int Inflate(const uint8_t* data, size_t size, uint8_t* out, size_t capacity, size_t* length)
    {
        if (!m_inflateReady || inflateReset(&m_inflate) != Z_OK)
        {
            return Z_MEM_ERROR;
        }
        m_inflate.next_in = const_cast<Bytef*>(data);
        m_inflate.avail_in = static_cast<uInt>(size);
        m_inflate.next_out = out;
        m_inflate.avail_out = static_cast<uInt>(capacity);
        const int result = inflate(&m_inflate, Z_FINISH);
        *length = capacity - m_inflate.avail_out;
        // The stream is finished, checksum included. zlib signals this with Z_STREAM_END, which is
        // turned into the Z_OK that uncompress() would give.
        if (result == Z_STREAM_END)
        {
            return Z_OK;
        }
        if (result == Z_OK || result == Z_BUF_ERROR)
        {
            // Out of room, or a stream cut short.
            return m_inflate.avail_out == 0 ? Z_BUF_ERROR : Z_DATA_ERROR;
        }
        // A preset dictionary is not supported, so a stream asking for one counts as bad data.
        return result == Z_NEED_DICT ? Z_DATA_ERROR : result;
    }

private:
    z_stream m_deflate{};
    z_stream m_inflate{};
    bool m_deflateReady = false;
    bool m_inflateReady = false;
};

ZStreams& Streams()
{
    // One per thread, since a z_stream must not be used by two threads at once; it is built on the
    // thread's first use and ended when the thread exits.
    thread_local ZStreams streams;
    return streams;
}
}  // namespace

bool Compress(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    ZStreams& streams = Streams();
    // Sized to at least deflateBound, so running out of room is not a cause of failure.
    std::vector<uint8_t> buffer(std::max<size_t>(kSeekResponseBufferBytes, streams.Bound(size)));
    const size_t length = streams.Deflate(data, size, buffer.data(), buffer.size());
    // A result that saves nothing counts as a failure: 100 bytes that deflate to 100 or more are
    // refused. `out` is then untouched, which lets Encode fall back on the plain bytes.
    if (length == 0 || length >= size)
    {
        return false;
    }
    buffer.resize(length);
    out = std::move(buffer);
    return true;
}

// Inflates into a buffer that doubles until the stream fits or the limit is reached, because the
// stream does not say how long its content is. The limit bounds the memory that a small input can
// claim. `out` is empty after a failure.
bool Inflate(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>& out)
{
    size_t capacity = std::min(kSeekResponseBufferBytes, limit);
    for (;;)
    {
        out.resize(capacity);
        size_t length = 0;
        // Each try starts the stream over from its first byte, so the partial output of a smaller
        // try is simply overwritten.
        const int result = Streams().Inflate(data, size, out.data(), capacity, &length);
        if (result == Z_OK)
        {
            out.resize(length);
            return true;
        }
        if (result != Z_BUF_ERROR)
        {
            out.clear();
            if (const char* text = UncompressResultText(result))
            {
                dbTracef("uncompress returned %s", text);
            }
            else
            {
                dbTracef("uncompress returned unexpected result %d", result);
            }
            return false;
        }
        // The buffer already had the full limit and was still too small, so growing stops here.
        if (capacity >= limit)
        {
            out.clear();
            dbTracef("NET -- SessionMessage: compressed message inflates past %u bytes, dropped",
                     static_cast<unsigned>(limit));
            return false;
        }
        // Clamped to the limit: starting from S with a limit of 5S, the tries are S, 2S, 4S and
        // 5S.
        capacity = std::min(capacity * 2, limit);
    }
}

bool Encode(const Message& message, bool compress, std::vector<uint8_t>& out, bool& compressed)
{
    // The flag has to reach the receiver along with the bytes, since Decode is told by its caller
    // whether to inflate and does not detect it.
    compressed = false;
    if (!message.Write(out))
    {
        return false;
    }
    if (compress)
    {
        std::vector<uint8_t> stream;
        // A failure here is not an error: `out` still holds the plain message and `compressed`
        // stays false.
        if (Compress(out.data(), out.size(), stream))
        {
            out = std::move(stream);
            compressed = true;
        }
    }
    return true;
}

MessagePtr Decode(const uint8_t* data, size_t size, bool compressed, Source source)
{
    if (!compressed)
    {
        return Parse(data, size, source);
    }
    std::vector<uint8_t> inflated;
    // The limit is the same one that Write and Read enforce, so a message that inflates past it
    // could not have been valid.
    if (!Inflate(data, size, kMaxMessageBytes, inflated))
    {
        return nullptr;
    }
    return Parse(inflated.data(), inflated.size(), source);
}

// Writes the marker byte followed by the zlib stream of the message without its type byte. The
// marker itself stays uncompressed, so a receiver can recognise the form from the first byte.
// `out` changes only on success.
bool WriteCompressedSeekResponse(const SeekResponseMessage& message, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> bytes;
    if (!message.Write(bytes))
    {
        return false;
    }
    std::vector<uint8_t> buffer(1 + kSeekResponseBufferBytes);
    buffer[0] = kCompressedSeekResponseMarker;
    // In and out value for zlib: the room on entry, the stream's length on return. A stream that
    // does not fit makes compress() fail, and so this function.
    uLongf length = kSeekResponseBufferBytes;
    // Write always puts the type byte first, so skipping one byte is possible even for the
    // smallest message.
    if (compress(buffer.data() + 1, &length, bytes.data() + 1, bytes.size() - 1) != Z_OK)
    {
        return false;
    }
    buffer.resize(1 + length);
    out = std::move(buffer);
    return true;
}

bool ReadCompressedSeekResponse(const uint8_t* data, size_t size, SeekResponseMessage& message)
{
    // A size of 2 is the least that leaves any stream after the marker.
    if (data == nullptr || size < 2 || data[0] != kCompressedSeekResponseMarker)
    {
        return false;
    }
    std::vector<uint8_t> bytes;
    // Room for the type byte and the largest body that Inflate may return, so the appends below do
    // not reallocate.
    bytes.reserve(1 + kSeekResponseBufferBytes);
    std::vector<uint8_t> body;
    if (!Inflate(data + 1, size - 1, kSeekResponseBufferBytes, body))
    {
        return false;
    }
    // Puts back the type byte that the writer left out; Read checks it and starts parsing behind
    // it.
    bytes.push_back(kSeekResponse);
    bytes.insert(bytes.end(), body.begin(), body.end());
    message.Read(bytes.data(), bytes.size());
    return message.IsValid();
}
}  // namespace Net::SessionMessage
