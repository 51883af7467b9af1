// input_latency_tool: the parts of benchmarks/input_latency.sh that a shell does badly.
//
//   input_latency_tool write FOLDER
//       writes heavy.nif: a root node over 1,000 groups of 20 houses (20,000 shapes)
//   input_latency_tool measure WINDOW PROBE_LOG [ROUNDS]
//       drives the viewer's window WINDOW (an X window ID) with xdotool and prints the times:
//       the frames come from the frame probe's log (one line per swap: time and frame hash), the
//       answers of the tree and the path box from the screen (XGetImage of their regions)
//   input_latency_tool grab WINDOW FILE
//       saves the window's client area as a PPM image (to see what the measure run drives)
//
// Every time is wall-clock (CLOCK_REALTIME, as the probe writes it). The floor is the time of one
// heavy frame: the median interval between frames drawn back to back.
#include "BenchmarkModels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const Usage = "Usage: input_latency_tool write FOLDER\n"
                          "       input_latency_tool measure WINDOW PROBE_LOG [ROUNDS]\n"
                          "       input_latency_tool grab WINDOW FILE\n";

using TNanos = int64_t;
constexpr TNanos Millis = 1'000'000;

TNanos Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Sleep(TNanos nanos) {
    std::this_thread::sleep_for(std::chrono::nanoseconds(nanos));
}

double Ms(TNanos nanos) {
    return static_cast<double>(nanos) / Millis;
}

int WriteModel(const std::string& folder) {
    const TBenchmarkModel model = BlockHeavyModel(20000, 20);
    const std::string path = folder + "/heavy.nif";
    std::ofstream out(path, std::ios::binary);
    out.write(model.Bytes.data(), static_cast<std::streamsize>(model.Bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "Cannot write file %s\n", path.c_str());
        return 1;
    }
    std::printf("heavy.nif: %zu bytes, %d blocks\n", model.Bytes.size(), model.Blocks);
    return 0;
}

// A frame shown: when it began (its colour buffer cleared), when its swap was asked for, when
// it was complete, and its picture.
struct TSwap {
    TNanos Begun = 0;
    TNanos Asked = 0;
    TNanos Time = 0;
    std::string Hash;
};

std::vector<TSwap> ReadSwaps(const std::string& log) {
    std::vector<TSwap> swaps;
    std::ifstream in(log);
    std::string kind;
    TNanos cleared = 0;
    while (in >> kind) {
        if (kind == "C") {
            in >> cleared;
            continue;
        }
        TSwap swap;
        if (!(in >> swap.Asked >> swap.Time >> swap.Hash))
            break;
        swap.Begun = cleared;
        swaps.push_back(swap);
    }
    return swaps;
}

void Xdotool(const std::string& arguments) {
    const std::string command = "xdotool " + arguments;
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "Failed: %s\n", command.c_str());
}

struct TRect {
    int X, Y, Width, Height;
    int CentreX() const { return X + Width / 2; }
    int CentreY() const { return Y + Height / 2; }
};

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

class TSession {
  public:
    TSession(Display* display, Window window, std::string log)
        : FDisplay(display), FLog(std::move(log)) {
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &FOriginX,
                              &FOriginY, &child);
    }

    // Regions of the window as designed (the viewer started without settings).
    TRect Client(int x, int y, int width, int height) const {
        return {FOriginX + x, FOriginY + y, width, height};
    }
    TRect View() const { return Client(260, 48, 511, 405); }
    TRect Tree() const { return Client(8, 44, 236, 400); }
    TRect PathBox() const { return Client(174, 6, 200, 17); }

    void MoveTo(const TRect& rect) const {
        Xdotool("mousemove " + std::to_string(rect.CentreX()) + " " +
                std::to_string(rect.CentreY()));
    }

    // Waits until the picture stands: no frame for quiet, or two frames in a row alike.
    TSwap Settle(TNanos quiet, TNanos timeout = 120'000 * Millis) const {
        const TNanos until = Now() + timeout;
        while (Now() < until) {
            const std::vector<TSwap> swaps = ReadSwaps(FLog);
            if (!swaps.empty()) {
                const TSwap& last = swaps.back();
                const bool twice = swaps.size() >= 2 && swaps[swaps.size() - 2].Hash == last.Hash;
                if (Now() - last.Time > quiet || twice)
                    return last;
            }
            Sleep(5 * Millis);
        }
        std::fprintf(stderr, "The picture never settled\n");
        return {};
    }

    // The first frame shown after since whose picture differs from baseline.
    std::optional<TSwap> WaitChange(TNanos since, const std::string& baseline,
                                    TNanos timeout = 120'000 * Millis) const {
        const TNanos until = Now() + timeout;
        while (Now() < until) {
            for (const TSwap& swap : ReadSwaps(FLog))
                if (swap.Time > since && swap.Hash != baseline)
                    return swap;
            Sleep(5 * Millis);
        }
        return std::nullopt;
    }

    std::vector<unsigned char> Grab(const TRect& rect) const {
        XImage* image = XGetImage(FDisplay, DefaultRootWindow(FDisplay), rect.X, rect.Y,
                                  static_cast<unsigned>(rect.Width),
                                  static_cast<unsigned>(rect.Height), AllPlanes, ZPixmap);
        std::vector<unsigned char> pixels;
        if (!image)
            return pixels;
        for (int y = 0; y < rect.Height; ++y)
            for (int x = 0; x < rect.Width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                pixels.insert(pixels.end(), reinterpret_cast<const unsigned char*>(&pixel),
                              reinterpret_cast<const unsigned char*>(&pixel) + 4);
            }
        XDestroyImage(image);
        return pixels;
    }

    // When at least minPixels pixels of the region differ from baseline (a blinking caret
    // changes fewer).
    std::optional<TNanos> WaitRegionChange(const TRect& rect,
                                           const std::vector<unsigned char>& baseline,
                                           size_t minPixels,
                                           TNanos timeout = 120'000 * Millis) const {
        const TNanos until = Now() + timeout;
        while (Now() < until) {
            const std::vector<unsigned char> now = Grab(rect);
            const TNanos at = Now();
            size_t changed = 0;
            for (size_t i = 0; i + 3 < now.size() && i + 3 < baseline.size(); i += 4)
                changed += std::memcmp(&now[i], &baseline[i], 4) != 0;
            if (changed >= minPixels)
                return at;
            Sleep(2 * Millis);
        }
        return std::nullopt;
    }

    std::vector<TSwap> Swaps() const { return ReadSwaps(FLog); }
    const std::string& Log() const { return FLog; }

  private:
    Display* FDisplay;
    std::string FLog;
    int FOriginX = 0, FOriginY = 0;
};

// The median time of a frame (from its clear to its pixels complete), of those begun after from.
double FrameFloor(const std::vector<TSwap>& swaps, TNanos from) {
    std::vector<double> frames, drawing;
    for (const TSwap& swap : swaps)
        if (swap.Begun > from) {
            frames.push_back(Ms(swap.Time - swap.Begun));
            drawing.push_back(Ms(swap.Asked - swap.Begun));
        }
    std::printf("frames timed: %zu; of a frame's time, until the swap is asked for: %.0f ms\n",
                frames.size(), Median(drawing));
    return Median(frames);
}

void PrintFigures(const char* label, const std::vector<double>& ms, double floor) {
    if (ms.empty()) {
        std::printf("%-34s no answer\n", label);
        return;
    }
    const double worst = *std::max_element(ms.begin(), ms.end());
    std::printf("%-34s median %7.0f ms  worst %7.0f ms  (x%.2f / x%.2f of a frame) [", label,
                Median(ms), worst, Median(ms) / floor, worst / floor);
    for (const double value : ms)
        std::printf(" %.0f", value);
    std::printf(" ]\n");
}

// Time from a notch to the first frame that shows it, one notch at a time.
std::vector<double> NotchLatencies(const TSession& s, int rounds, TNanos quiet) {
    std::vector<double> latencies;
    for (int i = 0; i < rounds; ++i) {
        const TSwap settled = s.Settle(quiet);
        // Notches land at different points of the frame being drawn, if any.
        Sleep((i * 250 % 1000) * Millis);
        const TNanos sent = Now();
        Xdotool(i % 2 ? "click 5" : "click 4");
        if (const auto shown = s.WaitChange(sent, settled.Hash))
            latencies.push_back(Ms(shown->Time - sent));
    }
    return latencies;
}

// Five notches during one frame: how many frames follow the one being drawn until all five
// show, and how many more come while nothing changes.
struct TFiveNotches {
    int FurtherFrames = 0; // after the frame in progress, until all five show
    TNanos ShownAfter = 0; // from the last notch sent
    int IdleFrames = 0;    // in the seconds after, the picture unchanged
    double IdleSeconds = 0;
};

TFiveNotches FiveNotches(const TSession& s, TNanos quiet, double floor) {
    s.Settle(quiet);
    Xdotool("click 4"); // starts a frame (any frame: the view may be drawing all the time)
    Sleep(150 * Millis);
    const TNanos sent = Now();
    Xdotool("click --repeat 5 --delay 20 4");
    const TNanos done = Now();
    Sleep(static_cast<TNanos>(floor * 4) * Millis);
    const TSwap final = s.Settle(quiet);
    const TNanos idleFrom = Now();
    Sleep(static_cast<TNanos>(std::max(2000.0, floor * 2)) * Millis);
    const std::vector<TSwap> swaps = s.Swaps();
    int beforeFinal = 0, afterFinal = 0;
    bool inProgressSeen = false, finalSeen = false;
    TNanos finalAt = 0;
    for (const TSwap& swap : swaps) {
        if (swap.Time <= sent)
            continue;
        if (!inProgressSeen) { // the frame that was being drawn when the notches came
            inProgressSeen = true;
            if (swap.Hash != final.Hash)
                continue;
        }
        if (!finalSeen) {
            ++beforeFinal;
            if (swap.Hash == final.Hash) {
                finalSeen = true;
                finalAt = swap.Time;
            }
        } else if (swap.Time > idleFrom) {
            ++afterFinal;
        }
    }
    return {beforeFinal, finalAt - done, afterFinal, std::max(2000.0, floor * 2) / 1000};
}

// The time of the last clear of the colour buffer logged (a frame begun), or 0.
TNanos LastClear(const std::string& log) {
    std::ifstream in(log);
    std::string line;
    TNanos last = 0;
    while (std::getline(in, line))
        if (line.rfind("C ", 0) == 0)
            last = std::stoll(line.substr(2));
    return last;
}

struct TAnswers {
    std::vector<double> Ms;
    int Missed = 0; // rounds whose heavy frame was shown before the input was given
};

// The pointer rests over `rest` (where the input goes) before the baseline is taken, so that
// its hover effects are not counted as the answer. Unless idle, a notch on the view first starts
// a heavy frame, and the input is given once that frame has begun and is not shown yet. The
// answer is the first change of the region on the screen after the input was given; the input
// is timed from the moment it is sent, so it must return at once (xdotool's click waits 100 ms
// after clicking unless told --delay 0). Idle, the answer is the control's own time: the floor
// for its answers during a frame.
TAnswers Answers(const TSession& s, int rounds, TNanos quiet, const TRect& region, size_t minPixels,
                 bool idle, const TRect& rest, const std::function<void()>& input) {
    TAnswers answers;
    for (int i = 0; i < rounds; ++i) {
        s.MoveTo(s.View());
        s.Settle(quiet);
        TNanos begun = 0;
        if (idle) {
            s.MoveTo(rest);
            Sleep(300 * Millis); // hover effects and carets of the move settle
        } else {
            const TNanos notched = Now();
            Xdotool(i % 2 ? "click --delay 0 5" : "click --delay 0 4");
            const TNanos until = Now() + 10'000 * Millis;
            while ((begun = LastClear(s.Log())) <= notched && Now() < until)
                Sleep(1 * Millis);
            s.MoveTo(rest);
            Sleep(20 * Millis); // the move's hover is painted between two parts of the frame
        }
        const std::vector<unsigned char> baseline = s.Grab(region);
        const TNanos sent = Now();
        if (!idle) {
            const std::vector<TSwap> swaps = s.Swaps();
            if (std::any_of(swaps.begin(), swaps.end(),
                            [&](const TSwap& swap) { return swap.Time > begun; })) {
                ++answers.Missed;
                continue;
            }
        }
        input();
        if (const auto answer = s.WaitRegionChange(region, baseline, minPixels))
            answers.Ms.push_back(Ms(*answer - sent));
    }
    s.MoveTo(s.View());
    return answers;
}

int GrabWindow(const char* windowText, const std::string& file) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const auto window = static_cast<Window>(std::strtoul(windowText, nullptr, 0));
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return 1;
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << attributes.width << " " << attributes.height << "\n255\n";
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            out.put(static_cast<char>((pixel >> 16) & 0xFF));
            out.put(static_cast<char>((pixel >> 8) & 0xFF));
            out.put(static_cast<char>(pixel & 0xFF));
        }
    XDestroyImage(image);
    XCloseDisplay(display);
    return out ? 0 : 1;
}

int Measure(const char* windowText, const std::string& log, int rounds) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "Cannot open the display\n");
        return 1;
    }
    const TSession s(display, static_cast<Window>(std::strtoul(windowText, nullptr, 0)), log);
    const TNanos start = Now();

    // The heavy node: the tree's first item, the root over every house.
    s.MoveTo(s.View());
    const TSwap empty = s.Settle(500 * Millis);
    const TRect tree = s.Tree();
    Xdotool("mousemove " + std::to_string(tree.X + 40) + " " + std::to_string(tree.Y + 6) +
            " click 1");
    const TNanos clicked = Now();
    s.MoveTo(s.View());
    if (!s.WaitChange(clicked, empty.Hash)) {
        std::fprintf(stderr, "Selecting the heavy node drew nothing\n");
        return 1;
    }
    const TSwap selected = s.Settle(3000 * Millis);
    // F (the tree has the focus) frames the whole town: every house is drawn on screen.
    const TNanos framed = Now();
    Xdotool("key f");
    const auto first = s.WaitChange(framed, selected.Hash);
    if (!first || selected.Hash == empty.Hash) {
        std::fprintf(stderr, "Selecting and framing the heavy node drew nothing\n");
        return 1;
    }
    std::printf("framed heavy frame shown after     %7.0f ms\n", Ms(first->Time - framed));
    // Nothing moves: the view either draws nothing or draws the same picture again.
    Sleep(3000 * Millis);
    const std::vector<TSwap> idle = s.Swaps();
    const long idleFrames = std::count_if(idle.begin(), idle.end(), [&](const TSwap& swap) {
        return swap.Time > first->Time + 500 * Millis;
    });
    std::printf("frames drawn in ~2.5 s of no input  %ld\n", idleFrames);

    // One frame's time: the floor, from the frames of the framed town.
    const double floor = Ms(first->Time - first->Begun);
    const auto quiet = static_cast<TNanos>(std::max(500.0, floor * 1.3)) * Millis;

    const std::vector<double> notches = NotchLatencies(s, rounds, quiet);
    const TFiveNotches five = FiveNotches(s, quiet, floor);
    Xdotool("click --repeat 6 --delay 20 5"); // back to the framed view
    const auto scroll = [] { Xdotool("click --delay 0 5"); };
    const size_t scrolled = static_cast<size_t>(s.Tree().Width * 4);
    const int answerRounds = std::max(3, rounds / 2);
    const TAnswers scrollsIdle =
        Answers(s, answerRounds, quiet, s.Tree(), scrolled, true, s.Tree(), scroll);
    const TAnswers scrolls =
        Answers(s, answerRounds, quiet, s.Tree(), scrolled, false, s.Tree(), scroll);
    // The path box takes the keys: a click gives it the focus.
    s.MoveTo(s.PathBox());
    Xdotool("click 1");
    s.Settle(quiet);
    const auto type = [] { Xdotool("type --delay 0 MW"); };
    const TAnswers typingIdle =
        Answers(s, answerRounds, quiet, s.PathBox(), 30, true, s.View(), type);
    const TAnswers typing = Answers(s, answerRounds, quiet, s.PathBox(), 30, false, s.View(), type);
    // Every heavy frame of the run counts for the floor.
    const double frame = FrameFloor(s.Swaps(), framed);
    std::printf("floor: one heavy frame             %7.0f ms\n", frame);
    PrintFigures("wheel notch to screen", notches, frame);
    std::printf("5 notches during one frame:        %d further frame(s) until all show, %.0f ms "
                "after the last (x%.2f of a frame); %d frame(s) in the %.0f s after, unchanged\n",
                five.FurtherFrames, Ms(five.ShownAfter), Ms(five.ShownAfter) / frame,
                five.IdleFrames, five.IdleSeconds);
    PrintFigures("tree scroll during a heavy frame", scrolls.Ms, frame);
    PrintFigures("typing during a heavy frame", typing.Ms, frame);
    std::printf("rounds whose frame was shown before the input could be given: %d of %d\n",
                scrolls.Missed + typing.Missed, 2 * answerRounds);
    std::printf("the same with no frame drawing (the controls' own time):\n");
    PrintFigures("tree scroll, idle", scrollsIdle.Ms, frame);
    PrintFigures("typing, idle", typingIdle.Ms, frame);
    std::printf("during a frame / idle: tree scroll x%.2f, typing x%.2f\n",
                Median(scrolls.Ms) / Median(scrollsIdle.Ms),
                Median(typing.Ms) / Median(typingIdle.Ms));
    std::printf("run took %.0f s\n", Ms(Now() - start) / 1000);
    XCloseDisplay(display);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "write") == 0)
        return WriteModel(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "grab") == 0)
        return GrabWindow(argv[2], argv[3]);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "measure") == 0)
        return Measure(argv[2], argv[3], argc == 5 ? std::max(1, std::atoi(argv[4])) : 6);
    std::fputs(Usage, stderr);
    return 2;
}
