// nifdump run as a program on archives whose directory record claims far more bytes than the
// entry holds: the claim is a limit, not an allocation. The program's peak memory comes from the
// kernel's account of the finished child, not from the program itself.
#include "MpkWriter.h"
#include "NifWriter.h"
#include "RunProgram.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

TProgramRun RunMeasured(std::vector<std::string> args) {
    args.insert(args.begin(), NIFDUMP_PATH);
    return RunProgram(args);
}

std::string SmallModel() {
    TNifWriter w(2);
    w.Node({.Name = "Scene", .Children = {1}});
    w.TriShape({.Name = "mesh", .Data = 2});
    w.TriShapeData({.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, .Indices = {0, 1, 2}});
    w.Unknown("NiCamera", "\x01\x02"); // the scan then runs through the padding
    return w.Bytes();
}

std::string ClaimingArchive(const std::string& model, int32_t claimed) {
    TMpkWriter archive;
    archive.AddEntry("claim.nif", model).RecordedUncompressedSize = claimed;
    return archive.Bytes();
}

} // namespace

// An entry shorter than its record claims reads as if padded with zeros up to the claim: the
// output is that of the same model with the zeros stored in a plain file.
TEST(NifDumpClaimedSize, ShortEntryReadsAsPaddedWithZeros) {
    TTempFolder folder;
    const std::string model = SmallModel();
    for (const int32_t padding : {0, 1, 3, 4101}) {
        const auto claimed = static_cast<int32_t>(model.size()) + padding;
        const std::string archive = folder.Write("claim.npk", ClaimingArchive(model, claimed));
        const std::string plain =
            folder.Write("padded.nif", model + std::string(static_cast<size_t>(padding), '\0'));
        for (const char* option : {"", "--json"}) {
            std::vector<std::string> args;
            if (*option != '\0')
                args.push_back(option);
            args.push_back(archive);
            const TProgramRun fromArchive = RunMeasured(args);
            args.back() = plain;
            const TProgramRun fromFile = RunMeasured(args);
            EXPECT_EQ(fromArchive.Status, 0) << padding << option;
            EXPECT_EQ(fromArchive.Status, fromFile.Status) << padding << option;
            if (*option == '\0') {
                EXPECT_EQ(fromArchive.Out, fromFile.Out) << padding;
            } else { // the JSON names the file; the model parts must agree
                const size_t archiveBlocks = fromArchive.Out.find("\"blocks\"");
                const size_t fileBlocks = fromFile.Out.find("\"blocks\"");
                ASSERT_NE(archiveBlocks, std::string::npos);
                ASSERT_NE(fileBlocks, std::string::npos);
                EXPECT_EQ(fromArchive.Out.substr(archiveBlocks), fromFile.Out.substr(fileBlocks))
                    << padding;
            }
        }
    }
}

// A small archive whose record claims the 1 GiB limit: every mode of the program stays far below
// the claim.
TEST(NifDumpClaimedSize, GibiClaimTakesNoGibiOfMemory) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's shadow memory is not the program's";
#endif
    TTempFolder folder;
    const std::string archive = folder.Write("claim.npk", ClaimingArchive(SmallModel(), 1 << 30));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{archive}, {"--json", archive}, {"--check", archive}}) {
        const TProgramRun run = RunMeasured(args);
        EXPECT_EQ(run.Status, 0) << args[0];
        EXPECT_LT(run.PeakKiB, 64 * 1024) << args[0];
    }
}
