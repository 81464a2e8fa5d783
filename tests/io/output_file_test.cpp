// Guards the whole-or-nothing file writer: a finished write replaces the old
// file and keeps its mode (given before any byte, the set-ID bits only where
// the owner stays), a refused or failed one leaves the old content and
// no temporary name, links at the output name are replaced and never followed,
// a file-size limit is an error said in a line, a stream of many pieces comes
// out whole, a terminating signal that comes while the file is written drops
// it and then acts, and one that the program was started with ignored stays
// ignored.
#include "io/output_file.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/scene_test_support.h"

namespace {

// A file that cannot be opened reads as an empty string, so the checks compare with text that is
// not empty.
std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives `text` as the file's bytes, then says `failure`, as an encoder that
// fails half way does.
std::function<std::string(OutputStream&)> writing(const std::string& text,
                                                  const std::string& failure = "") {
  // Captured by value: the tables keep these functions after the strings they were made from are
  // gone.
  return [=](OutputStream& out) {
    out.write(text);
    return failure;
  };
}

// lstat looks at the name itself, so a link is reported as a link and not as the file it leads to;
// the link tests rest on this.
mode_t modeOf(const std::string& path) {
  struct stat status;
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status.st_mode;
}

// The temporary file has its read permissions before its first byte: a
// private file is never readable by others while it is written.
TEST(OutputFile, FinishedWriteReplacesTheOldFileAndKeepsItsMode) {
  const std::string folder = makeTempFolder();
  struct Case {
    const char* name;
    mode_t before;  // 0: no file there
    mode_t mask;    // the umask
    mode_t whileWritten;
    mode_t after;
  };
  const Case cases[] = {
      {"new.bin", 0, 022, 0644, 0644},  // the umask's
      {"new-private.bin", 0, 077, 0600, 0600},
      {"private.bin", 0600, 0, 0600, 0600},      // kept, not widened to the umask's
      {"read-only.bin", 0444, 022, 0644, 0444},  // its owner writes it meanwhile
      {"shared.bin", 0664, 022, 0664, 0664},
      {"sticky.bin", 01640, 0, 0640, 01640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/" + c.name;
    if (c.before != 0) {
      std::ofstream(path) << "old";
      chmod(path.c_str(), c.before);
    }
    // Run as root, the tests may write the read-only file, as cp would.
    if (c.before == 0444 && geteuid() != 0) continue;
    const mode_t mask = umask(c.mask);
    mode_t whileWritten = 0;
    EXPECT_EQ(writeWholeFile(path,
                             [&](OutputStream& out) {
                               struct stat status;
                               fstat(out.descriptor(), &status);
                               whileWritten = status.st_mode & 07777;
                               out.write("new content");
                               return std::string();
                             }),
              "");
    umask(mask);
    EXPECT_EQ(whileWritten, c.whileWritten);
    EXPECT_EQ(contentOf(path), "new content");
    EXPECT_EQ(modeOf(path) & 07777, c.after);
  }
  EXPECT_EQ(filesIn(folder), (std::set<std::string>{"new.bin", "new-private.bin", "private.bin",
                                                    "read-only.bin", "shared.bin", "sticky.bin"}))
      << "no temporary left";
}

// A replaced file keeps its set-ID bits only where its owner and group stay:
// root replacing a set-user-ID file of nobody's must not make it one of root's.
TEST(OutputFile, AReplacedFileOfAnotherOwnerLosesItsSetIdBits) {
  if (geteuid() != 0) GTEST_SKIP() << "files of another owner need root";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  struct Case {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t before, after;
  };
  const Case cases[] = {
      {"nobodys.bin", nobody->pw_uid, nobody->pw_gid, 04755, 0755},
      {"group-nobodys.bin", 0, nobody->pw_gid, 02755, 0755},
      {"roots.bin", 0, 0, 06755, 06755},
  };
  const std::string folder = makeTempFolder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/" + c.name;
    std::ofstream(path) << "old";
    ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(path.c_str(), c.before), 0);
    EXPECT_EQ(writeWholeFile(path, writing("new")), "");
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.after);
    EXPECT_EQ(status.st_uid, 0u) << "the writer's file";
  }
}

TEST(OutputFile, LinksAtTheOutputNameAreReplacedNotFollowed) {
  const std::string folder = makeTempFolder();
  const std::string victim = folder + "/victim";
  std::ofstream(victim) << "victim's";
  struct Case {
    const char* what;
    std::string name;
    std::function<void(const std::string& path)> plant;
  };
  // Opening the name and writing in place would change the victim through the symbolic or the hard
  // link, and would create the missing target through the dangling one.
  const Case cases[] = {
      {"a symbolic link to a file", "symbolic.png",
       [&](const std::string& path) { ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0); }},
      {"a hard link", "hard.png",
       [&](const std::string& path) { ASSERT_EQ(link(victim.c_str(), path.c_str()), 0); }},
      {"a link to nothing: the file it names is not made", "dangling.png",
       [&](const std::string& path) {
         ASSERT_EQ(symlink((folder + "/made-through-the-link").c_str(), path.c_str()), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder + "/" + c.name;
    c.plant(path);
    EXPECT_EQ(writeWholeFile(path, writing("picture")), "");
    EXPECT_TRUE(S_ISREG(modeOf(path))) << "the name holds a file of its own";
    EXPECT_EQ(contentOf(path), "picture");
    EXPECT_EQ(contentOf(victim), "victim's");
  }
  // made-through-the-link is not in the set, so nothing was written through the dangling link.
  EXPECT_EQ(filesIn(folder),
            (std::set<std::string>{"dangling.png", "hard.png", "symbolic.png", "victim"}));
}

TEST(OutputFile, RefusalsAndFailuresKeepWhatWasThereAndLeaveNoTemporary) {
  const std::string folder = makeTempFolder();
  std::ofstream(folder + "/map.bin") << "old";
  mkdir((folder + "/taken").c_str(), 0755);
  mkfifo((folder + "/pipe").c_str(), 0644);
  // The relative target is resolved from the link's own folder, so this leads to the folder taken
  // made above.
  symlink("taken", (folder + "/to-a-folder").c_str());
  // 255 bytes is the longest name allowed; the row that adds an x is one byte past it.
  const std::string longest(255, 'n');
  struct Case {
    std::string path, message;
    // This default encoder succeeds, so in the rows that name no other the error can come only
    // from the path.
    std::function<std::string(OutputStream&)> encode = writing("x");
  };
  // The first row fails after half its bytes are written, which must not touch the old content. In
  // the last row the name is valid and the encoder fails, to show that a line break and a tab in a
  // name are printed as \n and \t, keeping the message on one line.
  const Case cases[] = {
      {folder + "/map.bin", folder + "/map.bin: cannot be written: the encoder's reason",
       writing("half", "the encoder's reason")},
      {folder + "/none/map.bin", folder + "/none/map.bin: cannot be written: No such file or "
                                          "directory"},
      {folder + "/map.bin/x", folder + "/map.bin/x: cannot be written: Not a directory"},
      {folder + "/taken", folder + "/taken: cannot be written: Is a directory"},
      {folder + "/to-a-folder", folder + "/to-a-folder: cannot be written: Is a directory"},
      {folder + "/taken/", folder + "/taken/: cannot be written: Is a directory"},
      {folder + "/.", folder + "/.: cannot be written: Is a directory"},
      {folder + "/pipe", folder + "/pipe: cannot be written: not a regular file"},
      {folder + "/" + longest + "x",
       folder + "/" + longest + "x: cannot be written: File name too long"},
      {folder + "/two\nlines\t.png",
       folder + "/two\\nlines\\t.png: cannot be written: the encoder's reason",
       writing("", "the encoder's reason")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(writeWholeFile(c.path, c.encode), c.message);
  }
  EXPECT_EQ(contentOf(folder + "/map.bin"), "old");
  EXPECT_EQ(filesIn(folder), (std::set<std::string>{"map.bin", "pipe", "taken", "to-a-folder"}));
  EXPECT_TRUE(S_ISFIFO(modeOf(folder + "/pipe")));
  EXPECT_TRUE(S_ISLNK(modeOf(folder + "/to-a-folder")));
  // The folder was named directly, through a link and with a trailing slash; none of these may
  // leave a temporary inside it.
  EXPECT_TRUE(filesIn(folder + "/taken").empty());
}

TEST(OutputFile, AnyNameTheSystemTakesWorks) {
  const std::string folder = makeTempFolder();
  // A name of 255 bytes, the limit, with a line break in it.
  const std::string name = std::string(200, 'a') + "\n" + std::string(50, 'b') + ".png";
  ASSERT_EQ(name.size(), 255u);
  // A temporary named by adding to this name would pass the 255 bytes and could not be made, so
  // its name must not grow out of the output's.
  EXPECT_EQ(writeWholeFile(folder + "/" + name, writing("picture")), "");
  EXPECT_EQ(filesIn(folder), std::set<std::string>{name});
}

TEST(OutputFile, AFileSizeLimitIsAWriteError) {
  const std::string folder = makeTempFolder();
  std::ofstream(folder + "/map.bin") << "old";
  rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limit = before;
  // Only the soft limit is lowered; it can be raised again up to the hard one without privileges.
  limit.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  // The kernel's SIGXFSZ would end this test program if it were not taken.
  const std::string said = writeWholeFile(folder + "/map.bin", writing(std::string(5000, 'x')));
  // The limit holds for the whole process, so it is put back at once: the stream test alone writes
  // over 4 MB.
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_EQ(said, folder + "/map.bin: cannot be written: File too large");
  EXPECT_EQ(contentOf(folder + "/map.bin"), "old");
  EXPECT_EQ(filesIn(folder), std::set<std::string>{"map.bin"});
}

TEST(OutputFile, ManyPiecesAndAProgramsOwnWritesComeOutInOrder) {
  // Pieces small and large around the stream's buffer, then bytes that a
  // program writes through the descriptor, as ffmpeg does.
  const std::string folder = makeTempFolder();
  const std::string path = folder + "/stream.bin";
  std::string expected;
  const std::string said = writeWholeFile(path, [&](OutputStream& out) {
    for (int piece = 0; piece < 3000; ++piece) {
      // Every seventh piece has 3000 bytes and the others 5, about 1.3 MB in all; the letter
      // changes with each piece, so a lost or swapped piece shows in the comparison.
      const std::string bytes(piece % 7 == 0 ? 3000 : 5, static_cast<char>('a' + piece % 26));
      expected += bytes;
      if (!out.write(bytes)) return std::string("refused");
    }
    const std::string large(3 << 20, 'L');
    expected += large;
    out.write(large);
    // The tail bypasses the stream, so it comes out last only if the bytes the stream still holds
    // reach the file before it.
    const int fd = out.descriptor();
    expected += "tail";
    return ::write(fd, "tail", 4) == 4 ? std::string() : std::string("no tail");
  });
  EXPECT_EQ(said, "");
  EXPECT_EQ(contentOf(path), expected);
  EXPECT_EQ(filesIn(folder), std::set<std::string>{"stream.bin"});
}

TEST(OutputFile, AStreamThatFailsStopsTakingBytes) {
  const std::string folder = makeTempFolder();
  rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limit = before;
  limit.rlim_cur = 1 << 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  int taken = 0;
  const std::string said = writeWholeFile(folder + "/map.bin", [&](OutputStream& out) {
    // Ten pieces make 1,000,000 bytes, under the limit of 1,048,576, and the eleventh crosses it.
    // The bound of 30 leaves room for pieces taken into a buffer before the failure shows, and the
    // loop's cap of 1000 ends it if no write is refused.
    const std::string piece(100000, 'x');
    while (taken < 1000 && out.write(piece)) ++taken;
    return std::string("the encoder's own reason");
  });
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_LT(taken, 30) << "the writes stop soon after the limit";
  EXPECT_EQ(said, folder + "/map.bin: cannot be written: File too large")
      << "the failed write's reason, not the encoder's";
  // No file was there before, so a failed write must leave the folder empty.
  EXPECT_TRUE(filesIn(folder).empty());
}

// Signals that came while the file was written, in the order they acted.
std::vector<int> signalsSeen;

void noteSignal(int signal) { signalsSeen.push_back(signal); }

TEST(OutputFile, ATerminatingSignalDropsTheFileAndThenActs) {
  const std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2,
                                    SIGPIPE, SIGALRM, SIGTERM, SIGVTALRM, SIGRTMIN};
  std::vector<struct sigaction> before(signals.size());
  struct sigaction noting = {};
  noting.sa_handler = noteSignal;
  // The default action of these signals would end the test program, so each gets a handler that
  // only notes it; the old actions are kept to be put back at the end.
  for (std::size_t k = 0; k < signals.size(); ++k) sigaction(signals[k], &noting, &before[k]);

  const std::string folder = makeTempFolder();
  const std::string path = folder + "/map.bin";
  std::ofstream(path) << "old";
  for (const int signal : signals) {
    SCOPED_TRACE(signal);
    signalsSeen.clear();
    std::vector<int> seenWhileWriting;
    // Both start as the opposite of what is expected, so the checks also fail if the encoder is
    // never run.
    bool interruptedBefore = true, interruptedAfter = false;
    const std::string said = writeWholeFile(path, [&](OutputStream& out) {
      interruptedBefore = out.interrupted();
      out.write("half");
      raise(signal);
      // An unblocked signal would have run its handler before raise returned; this copy, taken
      // right after, is empty only if the signal is held back.
      seenWhileWriting = signalsSeen;
      interruptedAfter = out.interrupted();
      out.write("whole");
      // The encoder reports success, so the error below comes from the signal alone.
      return std::string();
    });
    EXPECT_FALSE(interruptedBefore);
    EXPECT_TRUE(interruptedAfter);
    EXPECT_TRUE(seenWhileWriting.empty()) << "held while the temporary file exists";
    // The list holds the signal exactly once: it is neither lost nor delivered twice.
    EXPECT_EQ(signalsSeen, std::vector<int>{signal}) << "acts once the file is dropped";
    EXPECT_EQ(said, path + ": cannot be written: stopped by a signal");
    EXPECT_EQ(contentOf(path), "old");
    EXPECT_EQ(filesIn(folder), std::set<std::string>{"map.bin"});
  }
  for (std::size_t k = 0; k < signals.size(); ++k) sigaction(signals[k], &before[k], nullptr);
}

// A signal that the program was started with ignored (nohup's hangup, a
// background job's Ctrl-C, a shell's trap '') stays ignored while a file is
// written: the file is written whole.
TEST(OutputFile, ASignalIgnoredAtStartStaysIgnored) {
  const std::string folder = makeTempFolder();
  const std::string path = folder + "/map.bin";
  for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    struct sigaction ignoring = {}, before;
    ignoring.sa_handler = SIG_IGN;
    sigaction(signal, &ignoring, &before);
    bool interrupted = true;
    const std::string said = writeWholeFile(path, [&](OutputStream& out) {
      out.write("half");
      raise(signal);
      interrupted = out.interrupted();
      out.write(" and whole");
      return std::string();
    });
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, signal), 0) << "dropped as it came, not kept";
    sigaction(signal, &before, nullptr);
    EXPECT_FALSE(interrupted);
    EXPECT_EQ(said, "");
    EXPECT_EQ(contentOf(path), "half and whole");
  }
}

TEST(OutputFile, InputsAreFoundByDeviceAndInode) {
  const std::string folder = makeTempFolder();
  std::ofstream(folder + "/villes.csv") << "towns";
  std::ofstream(folder + "/other.csv") << "towns";
  link((folder + "/villes.csv").c_str(), (folder + "/hard.csv").c_str());
  symlink("villes.csv", (folder + "/soft.csv").c_str());
  // The second input does not exist. Asking for that same name below must still give false,
  // although the strings are equal, since there is no file to compare.
  const std::vector<std::string> inputs = {folder + "/villes.csv", folder + "/absent"};
  EXPECT_TRUE(isOneOf(folder + "/villes.csv", inputs));
  EXPECT_TRUE(isOneOf(folder + "/./villes.csv", inputs));
  EXPECT_TRUE(isOneOf(folder + "/hard.csv", inputs));
  // Here the link is followed to the file it names, unlike in writeWholeFile, which replaces a
  // link at the output name.
  EXPECT_TRUE(isOneOf(folder + "/soft.csv", inputs));
  EXPECT_FALSE(isOneOf(folder + "/other.csv", inputs)) << "the same content is another file";
  EXPECT_FALSE(isOneOf(folder + "/absent", inputs)) << "a name of nothing is no input";
}

}  // namespace
