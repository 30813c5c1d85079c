// Runs the built window program with an empty environment (no display) and
// checks what its command line answers.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#ifndef VISTREL_PATH
#error "VISTREL_PATH must name the vistrel program under test"
#endif

namespace {

struct Result {
  int status = -1;
  std::string output;  // standard output and standard error together
};

// Runs "vistrel ARGS" through the shell, with environment as its whole
// environment; ARGS must need no quoting.
Result RunWindowProgram(const std::string& environment, const std::string& args) {
  const std::string command = "env -i " + environment + " '" VISTREL_PATH "' " + args + " 2>&1 </dev/null";
  Result result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return result;
  }
  std::array<char, 4096> buffer{};
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) result.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(WindowCommandLine, HelpAndVersionPrintAndExitWithoutADisplay) {
  for (const char* help : {"--help", "-h", "some-file --help"}) {
    SCOPED_TRACE(help);
    const Result r = RunWindowProgram("LC_ALL=C", help);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.output.starts_with("Usage: vistrel [FILE]\n")) << r.output;
  }
  const Result version = RunWindowProgram("LC_ALL=C", "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "vistrel 12.01.14\n");
}

TEST(WindowCommandLine, UsageErrorIsOneLineAndThePointerToTheHelp) {
  const struct {
    const char* args;
    const char* reason;
  } cases[] = {
      {"--frobnicate", "unknown option '--frobnicate'"},
      {"-z some-file", "unknown option '-z'"},
      {"--frob=1 some-file", "unknown option '--frob'"},
      {"a b", "the window opens one FILE, not 2 (vistrel-stat counts many)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = RunWindowProgram("LC_ALL=C QT_QPA_PLATFORM=offscreen", c.args);
    EXPECT_EQ(r.status, 2);
    // The lines end the output; Qt may note its own start before them.
    EXPECT_TRUE(r.output.ends_with(std::string("vistrel: ") + c.reason + "\nTry 'vistrel --help'.\n")) << r.output;
  }
}

// Without any display a wrong command line is still a usage error (2), not
// Qt's abort for the missing display; a write error on --help is reported.
TEST(WindowCommandLine, UsageErrorsNeedNoDisplay) {
  for (const char* args : {"--bogus", "a b", "-z"}) {
    SCOPED_TRACE(args);
    const Result r = RunWindowProgram("LC_ALL=C", args);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_TRUE(r.output.starts_with("vistrel: ")) << r.output;
    EXPECT_TRUE(r.output.ends_with("\nTry 'vistrel --help'.\n")) << r.output;
  }
  // Standard error to the pipe read, standard output to a full disk.
  FILE* pipe = ::popen("env -i LC_ALL=C '" VISTREL_PATH "' --help 2>&1 >/dev/full </dev/null", "r");
  ASSERT_NE(pipe, nullptr);
  std::array<char, 4096> buffer{};
  const std::string said(buffer.data(), std::fread(buffer.data(), 1, buffer.size(), pipe));
  const int status = ::pclose(pipe);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  EXPECT_EQ(said, "vistrel: cannot write the output: No space left on device\n");
}

}  // namespace
