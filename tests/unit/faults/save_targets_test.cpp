// Where a save may write: through symbolic links to the file they name, never over a
// folder, FIFO or device, never over a file the user may not write; the old file's mode
// and owner kept; no temporary file left after a failure or a signal that ends the
// program part-way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "hostsim/files/atomic_write.h"
#include "scratch_folder.h"

namespace faults_test {
namespace {

namespace fs = std::filesystem;

// Runs saves against real files in a scratch folder and judges them by what is on disk afterwards.
// Most tests call writeFileAtomically directly: the target is prepared, the save given kNew, and
// then the returned flag, the error text, the contents and the folder's list of names are
// compared. Saves cut off part-way run in a forked child, so that the signal ends the child and
// the test process can inspect what it left. The last tests start the host program through the
// shell and read its exit code and captured output as well.
const std::string kOld = "the old contents\n";
const std::string kNew = "the new contents\n";

// Uses lstat, so a symbolic link is described itself and not the file it names. A path that cannot
// be examined records a test failure and answers an all-zero struct, so the caller's own checks
// still run.
struct stat statOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// One row of the table: `make` runs in an empty folder before the save, `refusal` picks which set
// of checks follows, and `check` runs last, on the folder as the save left it. `check` may be
// null.
struct TargetCase {
    const char* name;
    // Makes the target in the folder and answers the path the save is given.
    std::function<std::string(const ScratchFolder&)> make;
    const char* refusal;  // part of the reason; null when the save is to succeed
    // Checks beyond "the old file is as it was" (refused) and "nothing is left beside it".
    std::function<void(const ScratchFolder&)> check;
};

const std::vector<TargetCase>& targetCases()
{
    static const std::vector<TargetCase> cases = {
        {"a plain file keeps its mode",
         [](const ScratchFolder& f) {
             // 0604 is neither the 0644 that a new file gets under the usual umask of 022 nor the
             // 0600 of mkstemp, so a save that forgets to carry the old mode over is noticed.
             const std::string p = f.write("d.json", kOld);
             ::chmod(p.c_str(), 0604);
             return p;
         },
         nullptr,
         [](const ScratchFolder& f) {
             EXPECT_EQ(ScratchFolder::read(f / "d.json"), kNew);
             // st_mode also holds the file type: a regular file reads 0100604, and the mask 07777
             // leaves 0604.
             EXPECT_EQ(statOf(f / "d.json").st_mode & 07777, 0604u);
         }},
        {"a symbolic link: the file it names is replaced, the link stays",
         [](const ScratchFolder& f) {
             f.write("real.json", kOld);
             fs::create_symlink("real.json", f.path() / "link.json");
             return f / "link.json";
         },
         nullptr,
         [](const ScratchFolder& f) {
             EXPECT_TRUE(fs::is_symlink(f.path() / "link.json"));
             // read_symlink answers the text stored in the link, so a link rewritten with an
             // absolute path would fail here even though it leads to the same file.
             EXPECT_EQ(fs::read_symlink(f.path() / "link.json"), "real.json");
             EXPECT_EQ(ScratchFolder::read(f / "real.json"), kNew);
         }},
        {"a chain of links, one relative to another folder",
         [](const ScratchFolder& f) {
             fs::create_directory(f.path() / "sub");
             f.write("sub/real.json", kOld);
             // A relative link counts from the folder that holds it: outer.json leads to
             // sub/inner.json, whose "real.json" means sub/real.json. Resolved against the top
             // folder it would name a file that is not there, and sub/real.json would keep kOld.
             fs::create_symlink("real.json", f.path() / "sub" / "inner.json");
             fs::create_symlink("sub/inner.json", f.path() / "outer.json");
             return f / "outer.json";
         },
         nullptr,
         [](const ScratchFolder& f) {
             EXPECT_TRUE(fs::is_symlink(f.path() / "outer.json"));
             EXPECT_TRUE(fs::is_symlink(f.path() / "sub" / "inner.json"));
             EXPECT_EQ(ScratchFolder::read(f / "sub/real.json"), kNew);
             // The two are inner.json and real.json. The test's own comparison of names covers
             // only the top folder, so a temporary file left in sub has to be looked for here.
             EXPECT_EQ(std::distance(fs::directory_iterator(f.path() / "sub"), fs::directory_iterator()), 2)
                 << "nothing left beside the file the links name";
         }},
        {"a link to a file not there yet makes that file",
         [](const ScratchFolder& f) {
             fs::create_symlink("made.json", f.path() / "link.json");
             return f / "link.json";
         },
         nullptr,
         [](const ScratchFolder& f) {
             EXPECT_TRUE(fs::is_symlink(f.path() / "link.json"));
             EXPECT_EQ(ScratchFolder::read(f / "made.json"), kNew);
         }},
        {"a folder", [](const ScratchFolder& f) {
             fs::create_directory(f.path() / "d.json");
             return f / "d.json";
         },
         "is a folder, not a regular file", [](const ScratchFolder& f) { EXPECT_TRUE(fs::is_directory(f.path() / "d.json")); }},
        {"a FIFO", [](const ScratchFolder& f) {
             ::mkfifo((f / "d.json").c_str(), 0644);
             return f / "d.json";
         },
         "is a named pipe (FIFO), not a regular file",
         [](const ScratchFolder& f) { EXPECT_TRUE(S_ISFIFO(statOf(f / "d.json").st_mode)); }},
        {"a link to /dev/null", [](const ScratchFolder& f) {
             // The refusal must quote where the link leads as well as the path given, since the
             // path alone does not show why a .json name is a device.
             fs::create_symlink("/dev/null", f.path() / "d.json");
             return f / "d.json";
         },
         "(a link to /dev/null) is a character device, not a regular file",
         [](const ScratchFolder&) { EXPECT_TRUE(S_ISCHR(statOf("/dev/null").st_mode)); }},
        {"a read-only file", [](const ScratchFolder& f) {
             // Replacing a file by rename needs write permission on the folder only, and root
             // passes the permission check on a 0444 file, so this refusal has to come from a look
             // at the mode itself.
             const std::string p = f.write("d.json", kOld);
             ::chmod(p.c_str(), 0444);
             return p;
         },
         "is read-only (mode 0444)",
         [](const ScratchFolder& f) { EXPECT_EQ(statOf(f / "d.json").st_mode & 07777, 0444u); }},
        {"links that go round in a circle", [](const ScratchFolder& f) {
             // Each link names the other, so following them never reaches a file; the save has to
             // give up after a fixed number of steps.
             fs::create_symlink("b.json", f.path() / "a.json");
             fs::create_symlink("a.json", f.path() / "b.json");
             return f / "a.json";
         },
         "leads through more than 40 symbolic links", nullptr},
        {"a file in a folder that does not exist", [](const ScratchFolder& f) { return f / "missing/d.json"; },
         "cannot create a temporary file beside", nullptr},
    };
    return cases;
}

TEST(SaveTargets, EachKindOfTargetIsWrittenThroughOrRefusedByName)
{
    for (const TargetCase& c : targetCases()) {
        ScratchFolder folder("save_targets");
        const std::string path = c.make(folder);
        // Taken after `make`, so the files and links the case set up are part of the expected
        // list.
        const std::vector<std::string> before = folder.entries();
        // Only a regular file is read: a FIFO would wait for a writer.
        const auto readRegular = [](const std::string& p) {
            // With an error_code the circle of links and the missing folder count as "not a
            // regular file" instead of throwing, and the text read is then empty.
            std::error_code ec;
            return fs::is_regular_file(p, ec) ? ScratchFolder::read(p) : "";
        };
        const std::string oldText = readRegular(path);
        std::string error;
        const bool saved = qvsim::writeFileAtomically(path, kNew, error);
        if (c.refusal) {
            EXPECT_FALSE(saved) << c.name;
            EXPECT_NE(error.find(c.refusal), std::string::npos) << c.name << ": " << error;
            // The path as the caller gave it, even where the refusal concerns the file a link
            // leads to.
            EXPECT_NE(error.find(path), std::string::npos) << c.name << ": the reason names the file: " << error;
            // For a folder, FIFO or device both texts are empty and this proves nothing; there the
            // case's `check` shows that the target survived.
            EXPECT_EQ(readRegular(path), oldText) << c.name;
        } else {
            EXPECT_TRUE(saved) << c.name << ": " << error;
        }
        // A null `check` makes an empty std::function, and calling one throws bad_function_call.
        if (c.check)
            c.check(folder);
        std::vector<std::string> after = folder.entries();
        // Erasing a name that is not in the list does nothing, so the other cases are compared in
        // full.
        std::erase(after, "made.json");  // the file a dangling link names, made by the save
        EXPECT_EQ(after, before) << c.name << ": nothing is left beside the target";
    }
}

// A device node made for the test (root only); /dev/null itself is never offered.
TEST(SaveTargets, ADeviceIsNeverReplaced)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    ScratchFolder folder("save_device");
    const std::string path = folder / "null.json";
    // Device 1, 3 is the null device on Linux. It accepts and drops whatever is written, so a save
    // that merely opened the target would seem to succeed.
    ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    std::string error;
    EXPECT_FALSE(qvsim::writeFileAtomically(path, kNew, error));
    EXPECT_NE(error.find("null.json is a character device, not a regular file"), std::string::npos) << error;
    EXPECT_TRUE(S_ISCHR(statOf(path).st_mode));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"null.json"});
}

TEST(SaveTargets, TheOwnerOfTheOldFileIsKeptWhereTheProcessMay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    ScratchFolder folder("save_owner");
    const std::string path = folder.write("d.json", kOld);
    // A file newly made by root belongs to user 0, so finding 65534 afterwards shows that the save
    // handed the new file over. The mode is checked too, because the replacement needs both.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(qvsim::writeFileAtomically(path, kNew, error)) << error;
    const struct stat st = statOf(path);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ScratchFolder::read(path), kNew);
}

// ---- a signal in the middle of a save ------------------------------------------------

// In a child process: the file size limit stops the save's write part-way, and the
// SIGXFSZ that comes with it raises `sig`, as if the user pressed Ctrl-C (or the
// system ended the program) at that moment.
int g_signalToRaise = 0;
// Only SIGXFSZ is blocked while this runs, so the raised signal takes effect before raise returns,
// with the save still inside its write. An ignored signal does nothing here and the write then
// fails with an error.
extern "C" void raiseTheSignal(int) { ::raise(g_signalToRaise); }

// Either `signal` or `exitCode` carries the result: a child ended by a signal has exitCode -1, one
// that exited has signal 0.
struct ChildEnd {
    bool signalled = false;
    int signal = 0;
    int exitCode = -1;
};

// Forks so that the handler, the ignored signal and the size limit stay in the child. They are set
// before the save starts, so the save finds `sig` already ignored where the case asks for it.
ChildEnd saveInAChild(const std::string& path, int sig, bool ignored)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        g_signalToRaise = sig;
        std::signal(SIGXFSZ, raiseTheSignal);
        if (ignored)
            std::signal(sig, SIG_IGN);
        // The save writes 1 MiB (1 << 20 bytes): the first 4096 fit, and a write beyond them
        // raises SIGXFSZ, so the temporary file already holds data at that moment.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        // The child must leave through _exit: going on into the caller would destroy its copy of
        // the ScratchFolder and delete the folder the parent is about to inspect. Code 7 means the
        // save returned false.
        const bool ok = qvsim::writeFileAtomically(path, std::string(1 << 20, 'x'), error);
        ::_exit(ok ? 0 : 7);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildEnd end;
    end.signalled = WIFSIGNALED(status);
    // WTERMSIG and WEXITSTATUS have a meaning only after the matching WIFSIGNALED or WIFEXITED
    // test.
    end.signal = end.signalled ? WTERMSIG(status) : 0;
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

TEST(SaveTargets, ASignalThatEndsTheProgramMidSaveLeavesNoTemporaryFile)
{
    struct Case {
        const char* name;
        int sig;
        bool ignored;
    };
    const Case cases[] = {
        {"SIGINT", SIGINT, false},
        {"SIGTERM", SIGTERM, false},
        {"SIGHUP", SIGHUP, false},
        {"SIGINT while the program ignores it", SIGINT, true},
    };
    for (const Case& c : cases) {
        ScratchFolder folder("save_signal");
        const std::string path = folder.write("d.json", kOld);
        const ChildEnd end = saveInAChild(path, c.sig, c.ignored);
        if (c.ignored) {
            EXPECT_FALSE(end.signalled) << c.name << ": an ignored signal stays ignored";
            EXPECT_EQ(end.exitCode, 7) << c.name << ": the save fails at the size limit and says so";
        } else {
            // Removing the temporary file must not swallow the signal: the child has to die of it,
            // not exit with a code, so that its parent sees an interrupted program.
            EXPECT_TRUE(end.signalled) << c.name << ": the signal still ends the program";
            EXPECT_EQ(end.signal, c.sig) << c.name;
        }
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"d.json"}) << c.name << ": the temporary file is gone";
        EXPECT_EQ(ScratchFolder::read(path), kOld) << c.name;
    }
}

// SIGKILL cannot be caught: its temporary file stays, and the next save of the file
// removes it (its process has ended); a temporary file of a process still running is
// left alone.
TEST(SaveTargets, TheTemporaryFileOfAKilledSaveIsRemovedByTheNextSave)
{
    ScratchFolder folder("save_killed");
    const std::string path = folder.write("d.json", kOld);
    const ChildEnd end = saveInAChild(path, SIGKILL, false);
    // Asserted, because without a killed save and its leftover the rest of the test would pass
    // without showing anything. saveInAChild has already waited for the child, so its process id
    // is no longer held by a zombie.
    ASSERT_TRUE(end.signalled && end.signal == SIGKILL);
    ASSERT_EQ(folder.entries().size(), 2u) << "the killed save's temporary file";
    // Carries this test's own process id, which is certainly running, so the next save must tell
    // it from the leftover by the id in the name.
    const std::string running = folder.write("d.json.saving-" + std::to_string(::getpid()) + "-abcdef", "");
    std::string error;
    ASSERT_TRUE(qvsim::writeFileAtomically(path, kNew, error)) << error;
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"d.json", fs::path(running).filename().string()}));
    EXPECT_EQ(ScratchFolder::read(path), kNew);
}

// ---- the host program ---------------------------------------------------------------

struct HostRun {
    int exitCode = -1;
    std::string output;
};

// The output file lies beside the folder, not in it, so entries() does not count it. The shell
// opens it before `prefix` takes effect, so a host run as another user needs no right to create
// it.
HostRun runHost(const std::string& prefix, const std::string& arguments, const ScratchFolder& folder)
{
    const std::string bin = QVHX_BIN_DIR;
    const std::string out = folder.path().string() + ".out";
    const std::string command = prefix + " " + bin + "/qvhost --strict " + arguments + " > " + out + " 2>&1";
    const int status = std::system(command.c_str());
    HostRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ScratchFolder::read(out)};
    fs::remove(out);
    return run;
}

const std::string kFixture = std::string(QVTEST_FIXTURES_DIR) + "/faults_every_kind.json";

TEST(SaveTargets, SaveAndRenderWriteThroughALinkAndSaySo)
{
    ScratchFolder folder("save_links");
    const std::string real = folder.write("real.json", ScratchFolder::read(kFixture));
    folder.write("pic.svg", "<svg/>");
    fs::create_symlink("real.json", folder.path() / "link.json");
    fs::create_symlink("pic.svg", folder.path() / "link.svg");
    const std::string script = folder.write("s.scr", "SAVE " + (folder / "link.json") + "\nRENDER " +
                                                         (folder / "link.svg") + "\n");
    // The host loads the fixture itself; link.json serves only as the target of SAVE.
    const HostRun run = runHost("", "--script " + script + " " + kFixture, folder);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Saved " + (folder / "link.json") + "."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Picture written to " + (folder / "link.svg") + "."), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_symlink(folder.path() / "link.json"));
    EXPECT_TRUE(fs::is_symlink(folder.path() / "link.svg"));
    EXPECT_NE(ScratchFolder::read(real).find("qvhx-drawing"), std::string::npos);
    // pic.svg began as "<svg/>", so a "<path" in it can only have come from RENDER writing through
    // the link.
    EXPECT_NE(ScratchFolder::read(folder / "pic.svg").find("<path"), std::string::npos) << "the picture itself";
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"link.json", "link.svg", "pic.svg", "real.json", "s.scr"}));
}

// Checked before anything is written, with the reason: the host run as a user who may
// not write the file (root only: it takes a second user).
TEST(SaveTargets, AFileTheUserMayNotWriteIsRefusedWithTheReason)
{
    if (::geteuid() != 0 || std::system("command -v setpriv > /dev/null") != 0)
        GTEST_SKIP() << "running the host as another user needs root and setpriv";
    // Opened to everyone so that the other user could create a temporary file here and rename it
    // over the drawing; only the drawing's own permissions stand in the way.
    ScratchFolder folder("save_not_ours");
    ::chmod(folder.path().c_str(), 0777);
    // 0644 still has a write bit, so this is not the read-only case of the table: the answer
    // depends on who asks, and user 65534 falls under "others".
    const std::string drawing = folder.write("d.json", ScratchFolder::read(kFixture));
    ::chmod(drawing.c_str(), 0644);  // root's, others may only read it
    const std::string script = folder.write("s.scr", "SAVE\n");
    ::chmod(script.c_str(), 0644);
    const HostRun run = runHost("setpriv --reuid=65534 --regid=65534 --clear-groups",
                                "--script " + script + " --save " + drawing + " " + drawing, folder);
    EXPECT_EQ(run.exitCode, 7) << run.output;
    EXPECT_NE(run.output.find("Cannot save: you may not write to " + drawing + ": Permission denied"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(ScratchFolder::read(drawing), ScratchFolder::read(kFixture));
    // No temporary file either, although the folder would have allowed one.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"d.json", "s.scr"}));
}

}  // namespace
}  // namespace faults_test
