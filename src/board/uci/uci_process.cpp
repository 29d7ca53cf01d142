/*
 * Runs a program with its standard input and output tied to two pipes and exchanges lines with it.
 * Incoming bytes gather in buffer_, from which ReadLine takes one line at a time, and WaitFor
 * discards lines until the wanted one. Once WaitExit has collected the child, pid_ is -1 and Send
 * does nothing, but output still in the pipe can be read.
 */
#include "board/uci/uci_process.h"

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tabulim {

using Clock = std::chrono::steady_clock;

UciProcess::UciProcess(const std::string& program, const std::vector<std::string>& arguments) {
  // The pointers borrow the callers' strings, which outlive the fork; execv needs the list to end
  // with a null.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // A child that has gone makes writes fail instead of ending this process.
  std::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2];
  if (pipe(in) != 0) return;
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    execv(program.c_str(), argv.data());
    // Reached when execv fails. _exit skips the exit handlers and the unwritten stream buffers
    // copied from the parent, and WaitExit then reports 127.
    _exit(127);
  }
  // The parent must drop the child's ends: while it held out[1] open, reading would not report the
  // end of output after the child had gone.
  close(in[0]);
  close(out[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    return;
  }
  pid_ = pid;
  toChild_ = in[1];
  fromChild_ = out[0];
}

UciProcess::~UciProcess() {
  if (pid_ > 0) {
    Send("quit");
    // Tests whether there is a status, not its value, so an exit with 0 counts as ended. After the
    // kill, waitpid keeps the child from staying a zombie.
    if (!WaitExit(std::chrono::seconds(2))) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (toChild_ >= 0) close(toChild_);
  if (fromChild_ >= 0) close(fromChild_);
}

std::optional<int> UciProcess::WaitExit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return exitStatus_;
  const auto deadline = Clock::now() + timeout;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) return std::nullopt;
    usleep(5000);
  }
  pid_ = -1;
  // A program ended by a signal gets 128 plus its number, as shells do: SIGKILL (9) gives 137.
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return exitStatus_;
}

void UciProcess::Send(std::string_view line) {
  if (pid_ <= 0) return;
  std::string text(line);
  text += '\n';
  const char* p = text.data();
  std::size_t left = text.size();
  // A pipe may accept part of the text, so the rest is sent in further rounds.
  while (left > 0) {
    const ssize_t n = write(toChild_, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

std::optional<std::string> UciProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Looked at before the deadline, so a line already buffered is returned even with a timeout of
    // 0.
    const auto eol = buffer_.find('\n');
    if (eol != std::string::npos) {
      std::string line = buffer_.substr(0, eol);
      buffer_.erase(0, eol + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || fromChild_ < 0) return std::nullopt;
    pollfd fd{fromChild_, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, where the time left is worked out afresh.
    if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
    char chunk[4096];
    const ssize_t n = read(fromChild_, chunk, sizeof chunk);
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::optional<std::string> UciProcess::WaitFor(std::string_view prefix, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // One deadline covers all the lines read, so a talkative engine cannot stretch the wait by
    // sending others.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    auto line = ReadLine(left);
    if (!line) return std::nullopt;
    if (line->rfind(prefix, 0) == 0) return line;
  }
}

}  // namespace tabulim
