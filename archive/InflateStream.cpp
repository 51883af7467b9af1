#include "InflateStream.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const ErrorText = "error"; // zlib's own message is deliberately not shown
const char* const InvalidOperationText = "Invalid stream operation";

} // namespace

// ---- TCustomZlibStream

TCustomZlibStream::TCustomZlibStream(TStream& source) : FSource(source) {
    FZRec.next_in = FBuffer;
    FZRec.avail_in = 0;
}

void TCustomZlibStream::Progress() {
    if (OnProgress)
        OnProgress(*this);
}

// ---- TDecompressionStream

TDecompressionStream::TDecompressionStream(TStream& source) : TCustomZlibStream(source) {
    Init();
}

TDecompressionStream::~TDecompressionStream() {
    End();
}

void TDecompressionStream::Init() {
    if (inflateInit(&FZRec) != Z_OK)
        throw EDecompressionError(ErrorText);
    FActive = true;
}

void TDecompressionStream::End() {
    if (FActive)
        inflateEnd(&FZRec);
    FActive = false;
}

int64_t TDecompressionStream::Read(void* buffer, int64_t count) {
    if (count <= 0)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t delivered = TakeBuffered(out, count);
    while (delivered < count && !FStreamEnd) {
        const int64_t wanted = count - delivered;
        if (wanted >= OutputBlock) {
            const int64_t n = InflateInto(out + delivered, wanted);
            delivered += n;
            if (n < wanted)
                break;
            continue;
        }
        if (!FOutput)
            FOutput = std::make_unique<uint8_t[]>(OutputBlock);
        FOutputStart = 0;
        FOutputEnd = InflateInto(FOutput.get(), OutputBlock);
        if (FOutputEnd == 0)
            break;
        delivered += TakeBuffered(out + delivered, wanted);
    }
    return delivered;
}

int64_t TDecompressionStream::TakeBuffered(uint8_t* out, int64_t count) {
    const int64_t n = std::min(count, FOutputEnd - FOutputStart);
    if (n > 0) {
        std::memcpy(out, FOutput.get() + FOutputStart, static_cast<size_t>(n));
        FOutputStart += n;
    }
    return n;
}

int64_t TDecompressionStream::InflateInto(uint8_t* out, int64_t count) {
    // After the end of the stream the read-ahead has been put back once; reading on must leave
    // the source where it stands.
    if (FStreamEnd)
        return 0;
    if (!FActive) // a failed StartNextStream left no inflater
        throw EDecompressionError(ErrorText);
    int64_t delivered = 0;
    while (delivered < count) {
        // zlib counts room in 32 bits: serve larger requests in slices.
        const uInt room = static_cast<uInt>(std::min<int64_t>(count - delivered, int64_t(1) << 30));
        FZRec.next_out = out + delivered;
        FZRec.avail_out = room;
        while (FZRec.avail_out > 0) {
            if (FZRec.avail_in == 0) {
                const int64_t n = FSource.Read(FBuffer, sizeof FBuffer);
                if (n <= 0) // a source cut off inside the stream is no error
                    return delivered + (room - FZRec.avail_out);
                FZRec.next_in = FBuffer;
                FZRec.avail_in = static_cast<uInt>(n);
                Progress();
            }
            const int result = inflate(&FZRec, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                // Return what zlib did not consume, so the source stands on the next stream.
                FSource.Seek(-static_cast<int64_t>(FZRec.avail_in), TSeekOrigin::Current);
                FZRec.avail_in = 0;
                FStreamEnd = true;
                return delivered + (room - FZRec.avail_out);
            }
            // Negative statuses, and a stream asking for a preset dictionary, which we never have.
            if (result != Z_OK)
                throw EDecompressionError(ErrorText);
        }
        delivered += room;
    }
    return count;
}

int64_t TDecompressionStream::Write(const void*, int64_t) {
    throw EDecompressionError(InvalidOperationText);
}

int64_t TDecompressionStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t position = Delivered();
    if (origin == TSeekOrigin::Beginning && offset == 0) {
        // Restarts at the source's own beginning: only right for sources that hold one stream.
        if (!FActive || inflateReset(&FZRec) != Z_OK)
            throw EDecompressionError(ErrorText);
        FZRec.next_in = FBuffer;
        FZRec.avail_in = 0;
        FStreamEnd = false;
        DropBuffered();
        FSource.SetPosition(0);
        return 0;
    }
    if (origin == TSeekOrigin::Current && offset >= 0) {
        SkipForward(offset);
        return Delivered();
    }
    if (origin == TSeekOrigin::Beginning && offset > position) {
        SkipForward(offset - position);
        return Delivered();
    }
    throw EDecompressionError(InvalidOperationText);
}

void TDecompressionStream::SkipForward(int64_t distance) {
    uint8_t scratch[4096];
    for (int64_t i = distance / int64_t(sizeof scratch); i > 0; --i)
        if (Read(scratch, sizeof scratch) != int64_t(sizeof scratch))
            throw EReadError();
    const int64_t rest = distance % int64_t(sizeof scratch);
    if (rest > 0 && Read(scratch, rest) != rest)
        throw EReadError();
}

void TDecompressionStream::StartNextStream() {
    End();
    FZRec = z_stream{};
    FZRec.next_in = FBuffer;
    FZRec.avail_in = 0;
    FStreamEnd = false;
    DropBuffered();
    Init();
}
