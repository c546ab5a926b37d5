// The Linux layer's files, on a real directory.
#include "platform/dos.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tarnel {
namespace {

namespace fs = std::filesystem;

struct Files : ::testing::Test {
    void SetUp() override {
        ASSERT_NE(mkdtemp(root.data()), nullptr);
        fs::current_path(root);
    }

    void TearDown() override {
        fs::remove_all(root);
    }

    static void create(const fs::path& path, const std::string& content = "") {
        if (path.has_parent_path()) fs::create_directories(path.parent_path());
        std::ofstream(path) << content;
    }

    static std::string read(const std::string& path, dos::file_mode mode = dos::file_mode::binary) {
        const int file = dos::open(path.c_str(), mode);
        if (file < 0) return "(not opened)";
        std::string content;
        char piece[2];
        for (int count = 0; (count = dos::read(file, piece, 2)) > 0;) content.append(piece, count);
        dos::close(file);
        return content;
    }

    static std::string first(const char* pattern) {
        dos::find_record found{};
        return dos::findfirst(pattern, found) ? found.name : "(none)";
    }

    std::string root = ::testing::TempDir() + "filesXXXXXX";
};

TEST_F(Files, PathsTakeEitherSeparatorAndAnyCase) {
    create("Mail/Out/Note.txt", "found");
    create("Mail/Out/note.TXT", "exact");
    EXPECT_EQ(read(".\\MAIL/out\\NOTE.TXT"), "found");
    EXPECT_EQ(read(root + "\\mail\\\\OUT\\note.TXT"), "exact");
    EXPECT_EQ(read("MAIL"), "(not opened)");
    mkfifo("pipe", 0600);
    EXPECT_EQ(read("pipe"), "(not opened)");
}

TEST_F(Files, OnlyTextModeEndsAtCtrlZ) {
    create("f", "abc\x1Axyz");
    EXPECT_EQ(read("f", dos::file_mode::text), "abc");
    EXPECT_EQ(read("f"), "abc\x1Axyz");
}

TEST_F(Files, ASearchGivesTheLowestVisibleRegularFile) {
    const std::string long_name = "b" + std::string(250, 'x') + ".msg";
    for (const char* name : {".a.msg", "a.msg/inner", "a\\b.msg", "a.msgx", "C.MSG", "[x].Msg"}) {
        create(fs::path("out") / name);
    }
    create("out/" + long_name);
    EXPECT_EQ(first("OUT\\[x]*.msg"), "[x].Msg");
    fs::remove("out/[x].Msg");
    EXPECT_EQ(first("OUT\\*.msg"), long_name);
    fs::remove("out/" + long_name);
    EXPECT_EQ(first("OUT\\*.msg"), "C.MSG");
    EXPECT_EQ(first("NOWHERE\\*.msg"), "(none)");
}

TEST_F(Files, AFileThatComesDuringARunIsFound) {
    create("b.msg");
    EXPECT_EQ(first(".\\*.msg"), "b.msg");
    EXPECT_TRUE(dos::rename(".\\b.msg", "b.ms$"));
    create("a.msg");
    EXPECT_EQ(first(".\\*.msg"), "a.msg");
    EXPECT_TRUE(dos::rename(".\\a.msg", "a.ms$"));
    EXPECT_EQ(first(".\\*.msg"), "(none)");
}

TEST_F(Files, ARenameNeverReplacesAFileInAnyCase) {
    create("out/a.msg", "new");
    create("A.MS$", "old");
    EXPECT_FALSE(dos::rename("out\\a.msg", "A.MS$"));
    EXPECT_FALSE(dos::rename("out\\a.msg", "a.ms$"));
    EXPECT_EQ(read("A.MS$"), "old");
    EXPECT_TRUE(dos::rename("OUT\\A.MSG", "b.ms$"));
    EXPECT_EQ(read("B.MS$"), "new");
}

} // namespace
} // namespace tarnel
