// Runs a bash script for tests that need the shell's plumbing around a
// program (named pipes, process substitution, environment variables, pipes
// into standard input) and collects what it printed.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>

#include "TempDir.h"

struct ShellResult {
  int status = -1;  // the exit status, -1 when the script did not exit normally
  std::string out;
  std::string err;
};

// Runs script with bash in the C locale, in folder cwd, standard input from
// /dev/null, with the variable STAT set to statPath.
inline ShellResult RunShell(const std::string& script, const std::string& statPath, const std::string& cwd) {
  ShellResult result;
  const TempDir streams;
  const std::string outFile = streams / "out", errFile = streams / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::string argv0 = "/bin/bash", argv1 = "-c", argv2 = script;
  char* argv[] = {argv0.data(), argv1.data(), argv2.data(), nullptr};
  std::string env0 = "LANG=C", env1 = "LC_ALL=C", env2 = "STAT=" + statPath, env3 = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
  char* envp[] = {env0.data(), env1.data(), env2.data(), env3.data(), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start bash";
    return result;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto slurp = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  result.out = slurp(outFile);
  result.err = slurp(errFile);
  return result;
}
