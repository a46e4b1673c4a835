#pragma once

// The real mardo-api binary run by a test, its standard output and error output piped back.
// MARDO_API_BINARY is defined by the build for the test programs that run it.

#include "tests/support/Espera.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace mardo::test {

// Runs in the program's temporary folder, where a default ./Config.ini is looked up.
class TServerProcess {
public:
  explicit TServerProcess(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      close(out[0]);
      close(err[0]);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(MARDO_API_BINARY));
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      chdir(mardo::test::TempDir().c_str());  // the default ./Config.ini is looked up here
      execv(MARDO_API_BINARY, argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~TServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
    close(err_);
  }

  // Standard output up to the first line end, waiting at most 10 s.
  std::string ReadLine() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + Espera(std::chrono::seconds(10));
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c;
      if (read(out_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    ADD_FAILURE() << "no complete line, got: " << line;
    return line;
  }

  void Signal(int sig) { kill(pid_, sig); }

  // Waits for the exit and returns its code (-signal when killed), collecting what is left of the output.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    out = Drain(out_);
    err = Drain(err_);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  std::string out, err;

private:
  static std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
  }
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

}  // namespace mardo::test
