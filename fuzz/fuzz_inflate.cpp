// The inflate stream over arbitrary bytes: read a stream to its end, start the next one, read
// that to its end, then the seeks, good and bad.
#include "FuzzCommon.h"
#include "InflateStream.h"

#include <vector>

namespace {

// A compressed stream of 1 MiB can inflate to about 1 GiB. The stream itself holds no more than
// its buffers whatever it inflates, so reading stops at a bound of our own, as every real
// consumer's does (the archive reader stops at its entry limit).
constexpr int64_t ReadLimit = int64_t(16) << 20;

int64_t ReadToEnd(TDecompressionStream& inflater, std::vector<uint8_t>& buffer, size_t chunk) {
    int64_t total = 0;
    while (total < ReadLimit) {
        const int64_t n = inflater.Read(buffer.data(), static_cast<int64_t>(chunk));
        if (n == 0)
            break;
        Consume(buffer.data(), static_cast<size_t>(n));
        total += n;
    }
    return total;
}

template <typename F> void Expect(F step) {
    try {
        step();
    } catch (const Exception& error) {
        Consume(error.Message.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte picks the read size, so short reads and reads across stream ends happen.
    const size_t chunk = 1 + (size_t{data[0]} * 37) % 8192;
    auto source = InputStream(data + 1, size - 1);
    std::vector<uint8_t> buffer(8192);
    Expect([&] {
        TDecompressionStream inflater(*source);
        Expect([&] { ReadToEnd(inflater, buffer, chunk); });
        Expect([&] { Consume(static_cast<uint64_t>(inflater.Position())); });
        Expect([&] {
            inflater.StartNextStream();
            ReadToEnd(inflater, buffer, 4096);
        });
        Expect([&] { Consume(static_cast<uint64_t>(source->Position())); });
        Expect([&] { inflater.Seek(-1, TSeekOrigin::Current); });
        Expect([&] { inflater.Seek(0, TSeekOrigin::End); });
        Expect([&] { inflater.Write(data, 1); });
        Expect([&] { Consume(static_cast<uint64_t>(inflater.Size())); });
        // Rewind, then skip forward in steps of the seek rules (whole 4096-byte reads and a rest).
        Expect([&] { inflater.Seek(0, TSeekOrigin::Beginning); });
        Expect([&] { inflater.Seek(static_cast<int64_t>(chunk), TSeekOrigin::Current); });
        Expect([&] { inflater.Seek(10000, TSeekOrigin::Beginning); });
        Expect([&] { inflater.Seek(5, TSeekOrigin::Beginning); });
        Expect([&] { ReadToEnd(inflater, buffer, chunk); });
    });
    return 0;
}
