// The shared file helpers: atomic replacement through a fresh temporary file (which the sweep of
// leftovers leaves alone while it is written), reading only regular files, private folders, and keeping a
// file aside without replacing another.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <fmt/format.h>

#include "fake_app.h"
#include "support/files.h"

using namespace larkspur;
namespace fs = std::filesystem;

namespace {

// Exercises the shared file helpers in a scratch folder from FakeApp: atomic writes that set or
// keep a mode and leave no temporary file after success or failure, a sweep of leftover
// temporaries that spares one still being written, reading only regular files, creating private
// folders, moving a file aside under an unused name, and removing a folder below a base without
// following links. read_bytes, names_in and mode_of read results back for comparison. Tests that
// change the umask, the file-size limit or the SIGXFSZ handler set them back at the end.
std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    // Sorted so comparisons do not depend on the directory's listing order.
    std::sort(names.begin(), names.end());
    return names;
}

mode_t mode_of(const fs::path& p) {
    struct stat st;
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    // lstat reports a link's own mode rather than its target's; only the permission bits, setuid
    // and sticky included, are kept.
    return st.st_mode & 07777;
}

}  // namespace

TEST(Files, ReplacesAtomicallyAndLeavesNoTemporaryFileOnAnyFailure) {
    fakes::FakeApp scratch;
    const fs::path dir = scratch.root();
    const fs::path file = dir / "list.json";
    // A fixed umask makes the modes below independent of the environment the test runs in.
    const mode_t old_umask = ::umask(022);

    ASSERT_TRUE(files::write_private_file(file, "one").ok());
    EXPECT_EQ(read_bytes(file), "one");
    EXPECT_EQ(mode_of(file), 0600u);
    ::chmod(file.c_str(), 0640);
    // keep_mode keeps the existing file's 0640 instead of applying the requested 0666.
    ASSERT_TRUE(files::write_atomically(file, "two", {.mode = 0666, .keep_mode = true}).ok());
    EXPECT_EQ(mode_of(file), 0640u);
    // A successful replacement leaves only the target, no temporary file.
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"list.json"});

    // The rename fails: a folder with something in it stands at the path.
    const fs::path blocked = dir / "blocked";
    // A non-empty folder at the target path makes the final rename fail; the folder and its
    // contents stay untouched.
    fs::create_directories(blocked / "inside");
    EXPECT_FALSE(files::write_private_file(blocked, "x").ok());
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));

    // The write fails part-way: the file-size limit is below the text.
    struct rlimit was;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    // SIGXFSZ is ignored so exceeding the limit makes the write fail with EFBIG instead of ending
    // the process.
    auto previous = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = was;
    // A four-byte limit is below the 22 bytes of the text, so the write fails part-way through.
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Status too_big = files::write_private_file(file, "longer than four bytes");
    ::setrlimit(RLIMIT_FSIZE, &was);
    ::signal(SIGXFSZ, previous);
    EXPECT_EQ(too_big.error(), "File too large (os error 27)");
    // The failed write never replaced the file, so the earlier contents remain.
    EXPECT_EQ(read_bytes(file), "two");

    // Neither failure left a temporary file behind.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"blocked", "list.json"}));
    ::umask(old_umask);
}

TEST(Files, TheStartUpSweepLeavesAloneATemporaryFileThatIsStillBeingWritten) {
    fakes::FakeApp scratch;
    const fs::path dir = scratch.root();
    const fs::path file = dir / "workflows.json";
    bool found = false;
    size_t swept = 0;
    // put appends each chunk to one temporary file, which replaces the target only after the
    // callback returns.
    Status wrote = files::write_atomically_from(file, [&](const files::PutBytes& put) {
        put("[\"first half\"");
        // A long save: its temporary file has not changed for longer than a crashed save's would need.
        for (const auto& e : fs::directory_iterator(dir)) {
            // Temporary files are named after the target followed by ".tmp-".
            if (!e.path().filename().string().starts_with("workflows.json.tmp-")) continue;
            // Backdated by an hour, so age alone would mark it as a crashed save's leftover.
            fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
            found = true;
        }
        // The sweep runs while this writer still holds its temporary file and must remove nothing.
        swept = files::remove_leftover_temporaries(file);
        put(", \"second half\"]");
    });
    ASSERT_TRUE(found);
    EXPECT_EQ(swept, 0u);
    ASSERT_TRUE(wrote.ok()) << wrote.error();
    EXPECT_EQ(read_bytes(file), "[\"first half\", \"second half\"]");
    // The two halves arrived in one file, and the temporary file is gone after the rename.
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"workflows.json"});
}

TEST(Files, ReadsOnlyARegularFile) {
    fakes::FakeApp scratch;
    const fs::path dir = scratch.root();
    std::ofstream(dir / "plain") << "text";
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_symlink(dir / "plain", dir / "link");
    fs::create_directories(dir / "folder");

    EXPECT_EQ(*files::read_regular_file(dir / "plain"), "text");
    // Links are followed by default, so the link reads as the file it points to.
    EXPECT_EQ(*files::read_regular_file(dir / "link"), "text");
    EXPECT_EQ(files::read_regular_file(dir / "pipe").error(), "pipe is not a regular file (a FIFO)");
    // Following the link reaches a device, which is refused by its type.
    EXPECT_EQ(files::read_regular_file(dir / "zero").error(), "zero is not a regular file (a character device)");
    // A folder fails with the system's own error text rather than the type message.
    EXPECT_EQ(files::read_regular_file(dir / "folder").error(), "Is a directory (os error 21)");
    // With Links::Refuse even a link to a regular file fails, with the ELOOP text.
    EXPECT_EQ(files::read_regular_file(dir / "link", files::Links::Refuse).error(),
              "Too many levels of symbolic links (os error 40)");
    EXPECT_EQ(files::read_regular_file(dir / "none").error(), "No such file or directory (os error 2)");
}

TEST(Files, PrivateFoldersAreNeverALink) {
    fakes::FakeApp scratch;
    const fs::path dir = scratch.root();
    const mode_t old_umask = ::umask(022);
    ASSERT_TRUE(files::create_private_dirs(dir / "a" / "b" / "c").ok());
    // Every level created gets 0700 despite the umask.
    EXPECT_EQ(mode_of(dir / "a"), 0700u);
    EXPECT_EQ(mode_of(dir / "a" / "b" / "c"), 0700u);
    EXPECT_TRUE(files::create_private_dirs(dir / "a" / "b").ok());  // already there
    fs::permissions(dir / "a" / "b", fs::perms(0755));
    EXPECT_TRUE(files::create_private_dirs(dir / "a" / "b").ok());
    // An existing folder with wider permissions is tightened back to 0700.
    EXPECT_EQ(mode_of(dir / "a" / "b"), 0700u);  // made private again

    fs::create_directories(dir / "elsewhere");
    fs::create_symlink(dir / "elsewhere", dir / "planted");
    // A link at the path is refused even though it points to a real folder.
    EXPECT_EQ(files::create_private_dirs(dir / "planted").error(), "Too many levels of symbolic links (os error 40)");
    EXPECT_TRUE(files::create_dirs(dir / "planted", 0777).ok());  // followed where that is asked for
    std::ofstream(dir / "file") << "x";
    // A regular file at the path fails with the EEXIST text.
    EXPECT_EQ(files::create_private_dirs(dir / "file").error(), "File exists (os error 17)");
    ::umask(old_umask);
}

TEST(Files, KeepingAsideNeverReplacesAnEarlierCopy) {
    fakes::FakeApp scratch;
    const fs::path dir = scratch.root();
    const fs::path file = dir / "store.json";
    // Every name the next few milliseconds would give is taken already.
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    // Twenty copies named after the target, ".unreadable-" and now through now + 19 ms, each
    // holding its own index.
    for (int i = 0; i < 20; ++i) std::ofstream(fmt::format("{}.unreadable-{}", file.string(), now + i)) << i;
    std::ofstream(file) << "broken";
    // On success the result is the path the file was moved to.
    auto aside = files::move_aside(file, "unreadable");
    ASSERT_TRUE(aside.ok()) << aside.error();
    EXPECT_EQ(read_bytes(*aside), "broken");
    EXPECT_FALSE(fs::exists(file));
    // Every earlier copy still holds its own index, so none was overwritten.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(read_bytes(fmt::format("{}.unreadable-{}", file.string(), now + i)), std::to_string(i));
}

TEST(Files, RemovingAFolderFollowsNoLinkOnTheWayOrInside) {
    struct Case {
        const char* name;
        // Builds the case's layout under base and under a folder outside it.
        std::function<void(const fs::path& base, const fs::path& outside)> plant;
        std::string error;  // empty: removed
    } cases[] = {
        {"the folder above is a link",
         [](const fs::path& base, const fs::path& outside) {
             fs::create_directories(outside / "sub" / "keyframes");
             // base/recordings itself links outside, so the removal is refused before reaching
             // through it.
             fs::create_directory_symlink(outside, base / "recordings");
         },
         "recordings is a symbolic link; nothing was removed through it"},
        {"links inside",
         [](const fs::path& base, const fs::path& outside) {
             fs::create_directories(base / "recordings" / "sub" / "deep");
             // Links inside are removed as links; the folder and file they point to stay.
             fs::create_directory_symlink(outside, base / "recordings" / "sub" / "keyframes");
             fs::create_symlink(outside / "kept.txt", base / "recordings" / "sub" / "deep" / "session.json");
         },
         ""},
        {"the folder itself is a link",
         [](const fs::path& base, const fs::path& outside) {
             fs::create_directories(base / "recordings");
             // When the folder to remove is itself a link, only the link goes.
             fs::create_directory_symlink(outside, base / "recordings" / "sub");
         },
         ""},
        {"a file in its place",
         [](const fs::path& base, const fs::path&) {
             fs::create_directories(base / "recordings");
             // A file where the folder should be fails with the ENOTDIR text.
             std::ofstream(base / "recordings" / "sub") << "x";
         },
         "Not a directory (os error 20)"},
        {"nothing there", [](const fs::path& base, const fs::path&) { fs::create_directories(base / "recordings"); }, ""},
    };
    for (const auto& c : cases) {
        fakes::FakeApp app;
        const fs::path base = app.data_dir(), outside = app.root() / "outside";
        fs::create_directories(base);
        fs::create_directories(outside);
        std::ofstream(outside / "kept.txt") << "precious";
        c.plant(base, outside);
        // Snapshot of the outside folder, to show afterwards that nothing there changed.
        const auto before = names_in(outside);
        const Status st = files::remove_folder_below(base, fs::path("recordings") / "sub");
        EXPECT_EQ(st.ok() ? "" : st.error(), c.error) << c.name;
        EXPECT_EQ(names_in(outside), before) << c.name;
        EXPECT_EQ(read_bytes(outside / "kept.txt"), "precious") << c.name;
        if (c.error.empty()) {
            // symlink_status also sees a remaining link, even one whose target is gone.
            EXPECT_FALSE(fs::exists(fs::symlink_status(base / "recordings" / "sub"))) << c.name;
        }
    }
}
