// The archive window's filter on an archive of 100,000 entries: one real key event into the
// filter box, with the events it leads to (the table's layout and paint) processed, against the
// floor of matching every name once with the same pattern. Run under a display (Xvfb):
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/benchmarks/ArchiveFilterBenchmark
#include "ArchiveEntryModel.h"
#include "ArchiveExtract.h"
#include "ArchiveWindow.h"
#include "MPKFile.h"
#include "MpkWriter.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int EntryCount = 100000;

struct TKeystroke {
    const char* Before; // the filter's text before the key
    int Key;            // the key pressed
    const char* After;  // the pattern the filter then holds
};

// The first key lists nearly every entry again, a later one narrows to a few, a wildcard pattern
// keeps all, one matches none, and Backspace to an empty box lists everything without matching.
const TKeystroke Keystrokes[] = {
    {"", Qt::Key_H, "h"},         {"house01234", Qt::Key_5, "house012345"},
    {"*.ni", Qt::Key_F, "*.nif"}, {"town07/", Qt::Key_X, "town07/x"},
    {"h", Qt::Key_Backspace, ""},
};

std::string ArchivePath;

TArchiveWindow& Window() {
    static TArchiveWindow* window = [] {
        auto* made = new TArchiveWindow;
        made->ShowArchive(ArchivePath);
        made->show();
        if (!QTest::qWaitForWindowExposed(made))
            std::fprintf(stderr, "the window was not shown\n");
        return made;
    }();
    return *window;
}

void FilterKeystroke(benchmark::State& state) {
    const TKeystroke& stroke = Keystrokes[state.range(0)];
    TArchiveWindow& window = Window();
    for (auto _ : state) {
        state.PauseTiming();
        window.edtFilter->setText(stroke.Before);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QTest::keyClick(window.edtFilter, static_cast<Qt::Key>(stroke.Key));
        QCoreApplication::processEvents();
    }
    if (window.edtFilter->text() != stroke.After)
        state.SkipWithError("the key did not give the text expected");
    state.SetLabel(std::string("\"") + stroke.Before + "\" -> \"" + stroke.After + "\", " +
                   std::to_string(window.Entries->rowCount()) + " rows");
}
BENCHMARK(FilterKeystroke)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The floor: the pattern matched against every name once, nothing else.
void MatchEveryName(benchmark::State& state) {
    const TKeystroke& stroke = Keystrokes[state.range(0)];
    TMPKFile archive(ArchivePath);
    const std::string pattern = EntryFilterPattern(stroke.After);
    for (auto _ : state) {
        int matched = 0;
        for (int32_t i = 0; i < archive.Entries.Count(); ++i)
            matched += EntryNameMatches(pattern, archive.Entries.Items(i).EntryName) ? 1 : 0;
        benchmark::DoNotOptimize(matched);
    }
}
BENCHMARK(MatchEveryName)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void SortByColumn(benchmark::State& state) {
    TArchiveWindow& window = Window();
    window.edtFilter->clear();
    const int column = static_cast<int>(state.range(0));
    Qt::SortOrder order = Qt::AscendingOrder;
    for (auto _ : state) {
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        window.Entries->sort(column, order);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(SortByColumn)
    ->Arg(TArchiveEntryModel::colName)
    ->Arg(TArchiveEntryModel::colSize)
    ->Unit(benchmark::kMillisecond);

// Opening the window's list: the directory read and the rows made, against reading the directory
// alone.
void ShowArchive(benchmark::State& state) {
    TArchiveWindow window;
    for (auto _ : state)
        window.ShowArchive(ArchivePath);
}
BENCHMARK(ShowArchive)->Unit(benchmark::kMillisecond);

void ReadDirectory(benchmark::State& state) {
    for (auto _ : state) {
        TMPKFile archive(ArchivePath);
        benchmark::DoNotOptimize(archive.Entries.Count());
    }
}
BENCHMARK(ReadDirectory)->Unit(benchmark::kMillisecond);

void WriteArchive(const std::string& path) {
    TMpkWriter writer;
    writer.Level = 1; // the entries' bytes are not what is measured
    char name[64];
    for (int i = 0; i < EntryCount; ++i) {
        std::snprintf(name, sizeof name, "meshes/town%02d/house%06d.nif", i % 31 + 1, i);
        writer.AddEntry(name, std::string(name) + std::string(size_t(i % 97), 'x'),
                        static_cast<uint32_t>(1e9 + i * 61));
    }
    writer.SaveToFile(path);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir folder;
    ArchivePath = folder.path().toStdString() + "/big.npk";
    WriteArchive(ArchivePath);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
