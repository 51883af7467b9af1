// frame_probe: a library loaded into the viewer with LD_PRELOAD by input_latency.sh. It stands
// in front of glXSwapBuffers and eglSwapBuffers and appends a line per swap to the file named by
// NIFVIEW_FRAME_PROBE: "S", the wall-clock time in nanoseconds when the swap was asked for, when
// the frame was complete (its pixels read back), and a hash of the frame about to be shown. It
// also stands in front of glClear (also as handed out by the GetProcAddress functions) and logs
// "C" and the time of each clear of the colour buffer: where a frame begins. So frames are
// counted and timed, and the first frame that shows an input is found, without changing the
// program measured: the same probe measures any build of it.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr unsigned GlViewport = 0x0BA2;
constexpr unsigned GlRgba = 0x1908;
constexpr unsigned GlUnsignedByte = 0x1401;
constexpr unsigned GlColorBufferBit = 0x4000;

using TGetIntegerv = void (*)(unsigned, int*);
using TReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);

using TDlsym = void* (*)(void*, const char*);

// The C library's dlsym: this library stands in front of it too.
TDlsym RealDlsym() {
    static const auto real = [] {
        void* found = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
        return reinterpret_cast<TDlsym>(found ? found : dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5"));
    }();
    return real;
}

template <typename T> T Resolve(void* handle, const char* name) {
    return reinterpret_cast<T>(RealDlsym()(handle, name));
}

int LogFile() {
    static const int fd = [] {
        const char* path = std::getenv("NIFVIEW_FRAME_PROBE");
        return path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    return fd;
}

// FNV-1a over the pixels of the current viewport; 0 when GL cannot be read.
uint64_t FrameHash() {
    static const auto getIntegerv = Resolve<TGetIntegerv>(RTLD_DEFAULT, "glGetIntegerv");
    static const auto readPixels = Resolve<TReadPixels>(RTLD_DEFAULT, "glReadPixels");
    if (!getIntegerv || !readPixels)
        return 0;
    int viewport[4] = {0, 0, 0, 0};
    getIntegerv(GlViewport, viewport);
    if (viewport[2] <= 0 || viewport[3] <= 0)
        return 0;
    static std::vector<unsigned char> pixels;
    pixels.resize(static_cast<size_t>(viewport[2]) * static_cast<size_t>(viewport[3]) * 4);
    readPixels(viewport[0], viewport[1], viewport[2], viewport[3], GlRgba, GlUnsignedByte,
               pixels.data());
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char byte : pixels)
        hash = (hash ^ byte) * 0x100000001b3ull;
    return hash;
}

long long NowNanos() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void WriteLine(const char* line, int length) {
    if (length > 0 && write(LogFile(), line, static_cast<size_t>(length)) < 0)
        return;
}

void RecordSwap() {
    if (LogFile() < 0)
        return;
    const long long asked = NowNanos();
    const uint64_t hash = FrameHash();
    char line[96];
    WriteLine(line, std::snprintf(line, sizeof line, "S %lld %lld %016llx\n", asked, NowNanos(),
                                  static_cast<unsigned long long>(hash)));
}

using TClear = void (*)(unsigned);
TClear NextClear = nullptr;

void ProbeClear(unsigned mask) {
    if ((mask & GlColorBufferBit) != 0 && LogFile() >= 0) {
        char line[48];
        WriteLine(line, std::snprintf(line, sizeof line, "C %lld\n", NowNanos()));
    }
    if (NextClear)
        NextClear(mask);
}

// The GetProcAddress functions and dlsym (a program may take GL from its library) hand out the
// probe's glClear in place of the driver's.
void* Substitute(const char* name, void* found) {
    if (found == nullptr || std::strcmp(name, "glClear") != 0)
        return found;
    NextClear = reinterpret_cast<TClear>(found);
    return reinterpret_cast<void*>(&ProbeClear);
}

} // namespace

extern "C" {

void glXSwapBuffers(void* display, unsigned long drawable) {
    static const auto next = Resolve<void (*)(void*, unsigned long)>(RTLD_NEXT, "glXSwapBuffers");
    RecordSwap();
    if (next)
        next(display, drawable);
}

unsigned eglSwapBuffers(void* display, void* surface) {
    static const auto next = Resolve<unsigned (*)(void*, void*)>(RTLD_NEXT, "eglSwapBuffers");
    RecordSwap();
    return next ? next(display, surface) : 0;
}

void glClear(unsigned mask) {
    if (!NextClear)
        NextClear = Resolve<TClear>(RTLD_NEXT, "glClear");
    ProbeClear(mask);
}

void* glXGetProcAddressARB(const unsigned char* name) {
    static const auto next =
        Resolve<void* (*)(const unsigned char*)>(RTLD_NEXT, "glXGetProcAddressARB");
    return Substitute(reinterpret_cast<const char*>(name), next ? next(name) : nullptr);
}

void* glXGetProcAddress(const unsigned char* name) {
    static const auto next =
        Resolve<void* (*)(const unsigned char*)>(RTLD_NEXT, "glXGetProcAddress");
    return Substitute(reinterpret_cast<const char*>(name), next ? next(name) : nullptr);
}

void* dlsym(void* handle, const char* name) {
    return Substitute(name, RealDlsym() ? RealDlsym()(handle, name) : nullptr);
}

void* eglGetProcAddress(const char* name) {
    static const auto next = Resolve<void* (*)(const char*)>(RTLD_NEXT, "eglGetProcAddress");
    return Substitute(name, next ? next(name) : nullptr);
}

} // extern "C"
