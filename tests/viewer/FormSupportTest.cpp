// The window's small plain helpers: the data folder, the command line and display text.
#include "Application.h"
#include "CommandLine.h"
#include "DataFolder.h"
#include "DisplayText.h"
#include "Exceptions.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

TEST(FormDataFolder, PrefersTheDataFolderBesideTheExecutable) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    namespace fs = std::filesystem;
    const fs::path bin = fs::path(root.path().toStdString()) / "bin";
    fs::create_directories(bin);

    // Installed: no data folder beside the executable.
    EXPECT_EQ(DataFolderFor(bin.string()),
              (fs::path(root.path().toStdString()) / "share/nifview").string());

    // Build tree: the data folder beside the executable wins.
    fs::create_directories(bin / "data");
    EXPECT_EQ(DataFolderFor(bin.string()), (bin / "data").string());

    // A file called data is no folder.
    fs::remove(bin / "data");
    std::ofstream(bin / "data") << "x";
    EXPECT_EQ(DataFolderFor(bin.string()),
              (fs::path(root.path().toStdString()) / "share/nifview").string());
}

TEST(FormCommandLine, ReadsPathNumberAndScreenshot) {
    const TCommandLine none = ParseCommandLine({});
    EXPECT_FALSE(none.Help);
    EXPECT_FALSE(none.Version);
    EXPECT_FALSE(none.Path);
    EXPECT_FALSE(none.Number);
    EXPECT_FALSE(none.ScreenshotFile);

    const TCommandLine all =
        ParseCommandLine({"--screenshot", "out.png", "--number", "7", "zone/town%d.npk"});
    EXPECT_EQ(all.ScreenshotFile, "out.png");
    EXPECT_EQ(all.Number, 7);
    EXPECT_EQ(all.Path, "zone/town%d.npk");

    // The same with each value after "=", the path before the options.
    const TCommandLine joined =
        ParseCommandLine({"zone/town%d.npk", "--screenshot=out.png", "--number=07", "--frame"});
    EXPECT_EQ(joined.ScreenshotFile, "out.png");
    EXPECT_EQ(joined.Number, 7);
    EXPECT_EQ(joined.Path, "zone/town%d.npk");
    EXPECT_TRUE(joined.Frame);

    const TCommandLine dashed = ParseCommandLine({"--", "-model.nif"});
    EXPECT_EQ(dashed.Path, "-model.nif");
    EXPECT_EQ(ParseCommandLine({"-"}).Path, "-");
    EXPECT_TRUE(ParseCommandLine({"--help"}).Help);
    EXPECT_TRUE(ParseCommandLine({"--version"}).Version);
    // A path's bytes come back as they were, valid text or not.
    EXPECT_EQ(ParseCommandLine({"h\xe4us\xc3\xa9.nif"}).Path, "h\xe4us\xc3\xa9.nif");
}

// Each fault is named: the option, or the argument too many.
TEST(FormCommandLine, RefusesWhatItCannotUse) {
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Message;
    };
    const std::vector<TCase> bad = {
        {{"--number"}, "Missing value after '--number'."},
        {{"--number", "0"}, "--number needs a whole number from 1 to 31, not \"0\""},
        {{"--number", "32"}, "--number needs a whole number from 1 to 31, not \"32\""},
        {{"--number=7x"}, "--number needs a whole number from 1 to 31, not \"7x\""},
        {{"--number", ""}, "--number needs a whole number from 1 to 31, not \"\""},
        {{"--screenshot"}, "Missing value after '--screenshot'."},
        {{"a.nif", "b.nif"}, "Only one path may be given, not also \"b.nif\""},
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"-frobnicate", "a.nif"}, "unknown option --frobnicate"},
        {{"--frame", "a.nif"}, "--frame goes with --screenshot"},
    };
    for (const TCase& c : bad) {
        SCOPED_TRACE(c.Arguments[0]);
        try {
            ParseCommandLine(c.Arguments);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message, c.Message);
        }
    }
}

// Read before Qt takes its own options out, so those must not hide a request for help.
TEST(FormCommandLine, HelpAndVersionAreFoundBeforeTheEndOfOptions) {
    EXPECT_EQ(EarlyRequest({"a.nif", "--help"}), TEarlyRequest::Help);
    EXPECT_EQ(EarlyRequest({"-h"}), TEarlyRequest::Help);
    EXPECT_EQ(EarlyRequest({"-platform", "xcb", "--version"}), TEarlyRequest::Version);
    EXPECT_EQ(EarlyRequest({"--", "--help"}), TEarlyRequest::None);
    EXPECT_EQ(EarlyRequest({"--number", "3"}), TEarlyRequest::None);
    EXPECT_NE(UsageText().find("--screenshot FILE"), std::string::npos);
    EXPECT_EQ(VersionText().rfind("nifview ", 0), 0u);
}

TEST(FormDisplayText, KeepsUtf8AndShowsOtherBytesOneByOne) {
    EXPECT_EQ(DisplayText("house"), QString("house"));
    EXPECT_EQ(DisplayText("h\xc3\xa4us"), QString::fromUtf8("h\xc3\xa4us"));
    // A lone 0xE4 is no UTF-8: it shows as the Latin-1 character, not a replacement mark.
    const QString latin = DisplayText("h\xe4us");
    EXPECT_EQ(latin.size(), 4);
    EXPECT_EQ(latin[1], QChar(0xE4));
    EXPECT_EQ(DisplayText(std::string("a\0b", 3)).size(), 3);
    // Sequence by sequence, as nifdump's JSON and the glTF export read names: the valid "\u00e9"
    // stays one character beside a Latin-1 0xE9.
    EXPECT_EQ(DisplayText("\xc3\xa9\xe9"), QString::fromUtf8("\xc3\xa9\xc3\xa9"));
}

namespace {

// Raises from its event handler, as a faulty handler would.
class TThrowingObject : public QObject {
  public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            throw Exception("handler failed");
        return QObject::event(event);
    }
};

} // namespace

TEST(FormApplication, ErrorThatEscapesAHandlerIsReportedAndTheLoopGoesOn) {
    auto* application = dynamic_cast<TApplication*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    std::vector<std::string> reported;
    const auto previous = application->ShowError;
    application->ShowError = [&](const std::string& text) { reported.push_back(text); };

    TThrowingObject object;
    QEvent direct(QEvent::User);
    EXPECT_TRUE(QCoreApplication::sendEvent(&object, &direct));
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    bool ranAfter = false;
    QTimer::singleShot(0, [&] { ranAfter = true; });
    QCoreApplication::processEvents();

    application->ShowError = previous;
    EXPECT_EQ(reported, (std::vector<std::string>{"handler failed", "handler failed"}));
    EXPECT_TRUE(ranAfter);
}

TEST(FormApplication, ErrorTextNamesTheError) {
    EXPECT_EQ(ErrorText(std::make_exception_ptr(EFOpenError("x.nif"))), "Cannot open file x.nif");
    EXPECT_EQ(ErrorText(std::make_exception_ptr(42)), "Unknown error");
}
