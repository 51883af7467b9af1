// A read-only stream over a zlib stream that lies inside another stream (the source).
//
// The one thing that sets it apart from a plain inflate wrapper: when zlib reports the end of
// the compressed stream, the input read ahead from the source is put back (a relative seek), so
// the source stands on the first byte after the trailer. StartNextStream then inflates the next
// zlib stream from there. MPAK archives have no length fields and rely on this to find where
// each of their streams ends.
#pragma once

#include "Exceptions.h"
#include "Stream.h"

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <memory>

class EZlibError : public Exception {
  public:
    using Exception::Exception;
};

// The class the inflate stream raises: "error" for any zlib failure, "Invalid stream operation"
// for writes and for seeks it cannot serve.
class EDecompressionError : public EZlibError {
  public:
    using EZlibError::EZlibError;
};

class TCustomZlibStream : public TStream {
  public:
    using TProgressEvent = std::function<void(TCustomZlibStream& sender)>;

    // Fired after each refill of the input buffer; unset by default.
    TProgressEvent OnProgress;

  protected:
    explicit TCustomZlibStream(TStream& source);
    void Progress();

    TStream& FSource; // borrowed: never owned, never closed
    z_stream FZRec{};
    uint8_t FBuffer[65536];
};

class TDecompressionStream : public TCustomZlibStream {
  public:
    // The compressed data begins at the source's current position. EDecompressionError "error"
    // when zlib cannot start.
    explicit TDecompressionStream(TStream& source);
    ~TDecompressionStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override; // always "Invalid stream operation"
    // Forward only: Seek(0, Beginning) rewinds the source to its position 0; forward moves
    // inflate and discard; everything else is "Invalid stream operation". Position counts the
    // bytes delivered since the inflater was last started.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t) override {}

    // Starts a fresh inflater at the source's current position (after a stream read to its
    // end: the first byte after it). The position is 0 again.
    void StartNextStream();

    // Reads smaller than this are served from an output buffer that is inflated in one go:
    // inflating a few KiB per call costs zlib a window copy and its slow decoding path for every
    // call, which makes small reads much slower than one large inflate.
    static constexpr int64_t OutputBlock = 1048576;

  private:
    void Init();
    void End();
    void SkipForward(int64_t distance);
    // Inflates straight into out until it is full, the stream ends or the source runs dry.
    int64_t InflateInto(uint8_t* out, int64_t count);
    int64_t TakeBuffered(uint8_t* out, int64_t count);
    void DropBuffered() { FOutputStart = FOutputEnd = 0; }
    int64_t Delivered() const {
        return static_cast<int64_t>(FZRec.total_out) - (FOutputEnd - FOutputStart);
    }

    bool FActive = false;               // an inflater is allocated and must be ended
    bool FStreamEnd = false;            // zlib reported the end; the read-ahead is already put back
    std::unique_ptr<uint8_t[]> FOutput; // allocated on the first small read
    int64_t FOutputStart = 0;           // inflated bytes not yet delivered: [start, end)
    int64_t FOutputEnd = 0;
};
