/*
 * Runs one job in a child worker process. The ProgID and parameters are encoded and written to the
 * worker's standard input through a nonblocking pipe while its standard output is read, all in one
 * poll loop bounded by the time limit and the stop flag; the child is then reaped and its answer
 * decoded into a TRunOutcome. The worker side looks up the registered server library, loads it,
 * asks its exported entry for a controller and runs it, folding exceptions and the controller's
 * message text into the outcome. ServerLibraryOf serves both sides: the worker loads the library
 * it names, the parent names it in signal messages.
 */
#include "appserver/JobRunner.h"

#include "module/entry/HostCalls.h"
#include "module/entry/SvrController.h"
#include "platform/ole/VarStream.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Prefix.h"
#include "platform/win/Registry.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

// Owns one descriptor and closes it on scope exit or Reset; copying is disabled so no descriptor
// is closed twice, and Reset leaves -1 so a later Reset or the destructor does nothing.
struct TFd {
  int Fd = -1;
  TFd() = default;
  explicit TFd(int fd) : Fd(fd) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() { Reset(); }
  void Reset() {
    if (Fd >= 0) close(Fd);
    Fd = -1;
  }
};

int64_t MonotonicMs() {
  timespec now{};
  // A monotonic clock, so a change of the system clock neither lengthens nor cuts the time limit.
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

TRunOutcome Failed(const AnsiString& why) { return {false, why}; }

AnsiString SignalText(int signal) {
  const char* name = strsignal(signal);
  return "signal " + IntToStr(signal) + (name ? " (" + AnsiString(name) + ")" : AnsiString());
}

}  // namespace

std::string TJobRunner::WorkerBesideProgram() {
  char path[4096];
  // readlink does not terminate its result, so the returned length builds the string; on failure
  // the bare name is answered, which posix_spawn takes as a path relative to the working
  // directory.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "TavoAppWorker";
  std::string self(path, static_cast<size_t>(n));
  return self.substr(0, self.rfind('/') + 1) + "TavoAppWorker";
}

TRunOutcome TJobRunner::Run(const AnsiString& serverProgId, const Variant& params,
                            const std::atomic<bool>* stop) const {
  TVarBytes input;
  try {
    input = VarToBytes(VarArrayOf({Variant(serverProgId), params}));
  } catch (const std::exception& e) {
    return Failed("The job's parameters cannot be handed to the worker: " + AnsiString(e.what()));
  }
  int toChild[2], fromChild[2];
  // O_CLOEXEC keeps all four ends out of any spawned child; dup2 onto 0 and 1 gives the worker
  // copies without the flag.
  if (pipe2(toChild, O_CLOEXEC) != 0) return Failed("Cannot start the worker: " + AnsiString(strerror(errno)));
  TFd childIn(toChild[0]), writeEnd(toChild[1]);
  if (pipe2(fromChild, O_CLOEXEC) != 0) return Failed("Cannot start the worker: " + AnsiString(strerror(errno)));
  TFd readEnd(fromChild[0]), childOut(fromChild[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, childIn.Fd, 0);
  posix_spawn_file_actions_adddup2(&actions, childOut.Fd, 1);
  const std::string prefix = GetPrefixDir();
  std::vector<std::string> args = {FWorker, "--prefix", prefix};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, FWorker.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copies of the child's ends must close, so the read end sees end of file once the
  // worker exits.
  childIn.Reset();
  childOut.Reset();
  if (spawned != 0) return Failed("Cannot start the worker " + FWorker + ": " + AnsiString(strerror(spawned)));

  // Nonblocking writes let a large input go out in pieces while output is read, so neither side
  // stalls on a full pipe.
  fcntl(writeEnd.Fd, F_SETFL, O_NONBLOCK);
  std::string output;
  size_t written = 0;
  bool timedOut = false, stopped = false;
  const int64_t deadline = MonotonicMs() + FTimeLimitMs;
  while (readEnd.Fd >= 0) {
    // Once all input is written the write end is closed, giving the worker end of file on its
    // input; empty input closes it on the first pass.
    if (writeEnd.Fd >= 0 && written == input.size()) writeEnd.Reset();
    const int64_t left = deadline - MonotonicMs();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    if (stop && stop->load()) {
      stopped = true;
      break;
    }
    pollfd fds[2] = {{readEnd.Fd, POLLIN, 0}, {writeEnd.Fd, POLLOUT, 0}};
    // Short waits, so a stopping server is noticed.
    const int ready = poll(fds, writeEnd.Fd >= 0 ? 2 : 1, static_cast<int>(std::min<int64_t>(left, 100)));
    // A poll error other than EINTR ends the loop, and the answer is decoded from whatever was
    // read.
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    if (writeEnd.Fd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(writeEnd.Fd, input.data() + written, input.size() - written);
      if (n > 0)
        written += static_cast<size_t>(n);
      else if (n < 0 && errno != EAGAIN && errno != EINTR)
        writeEnd.Reset();
    }
    if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
      char buffer[65536];
      const ssize_t n = read(readEnd.Fd, buffer, sizeof buffer);
      // End of file or a hard read error closes the read end, which ends the loop.
      if (n > 0)
        output.append(buffer, static_cast<size_t>(n));
      else if (n == 0 || (errno != EAGAIN && errno != EINTR))
        readEnd.Reset();
    }
  }
  // The child is killed only on a timeout or stop; waitpid is retried on EINTR so the child is
  // always reaped.
  if (timedOut || stopped) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A stop is reported before the time limit and as interrupted, so the job goes back to the queue
  // instead of failing.
  if (stopped) return {false, "The run was stopped because the server stopped", true};
  if (timedOut)
    return Failed("The run exceeded its time limit of " + IntToStr(FTimeLimitMs / 1000) + " s and was stopped");
  if (WIFSIGNALED(status))
    return Failed("The server library " + ServerLibraryOf(serverProgId) + " ended the run with " +
                  SignalText(WTERMSIG(status)));
  // Missing or malformed output, as from a worker that ended early, is reported with its exit
  // code, or -1 when it did not exit normally.
  try {
    const Variant answer =
        VarFromBytes(std::span(reinterpret_cast<const uint8_t*>(output.data()), output.size()));
    return {answer.GetElement({0}).AsBoolean(), VarToStr(answer.GetElement({1}))};
  } catch (const std::exception&) {
    return Failed("The worker ended (exit code " + IntToStr(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                  ") without an answer");
  }
}

AnsiString ServerLibraryOf(const AnsiString& serverProgId) {
  try {
    // Answers empty rather than raising on no prefix, a blank ProgID, no key, no default value or
    // any registry error.
    if (GetPrefixDir().empty() || Trim(serverProgId).empty()) return AnsiString();
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    if (!reg.OpenKeyReadOnly(serverProgId + "\\InprocServer32") || !reg.ValueExists("")) return AnsiString();
    return Trim(reg.ReadString(""));
  } catch (const std::exception&) {
    return AnsiString();
  }
}

TRunOutcome RunServerLibrary(const AnsiString& serverProgId, const Variant& params) {
  // Each failure before the run answers an outcome naming the step that failed, so the worker
  // reports a reason instead of crashing.
  const AnsiString library = ServerLibraryOf(serverProgId);
  if (library.empty()) return Failed("The server class " + serverProgId + " is not registered");
  const HMODULE module = LoadLibrary(library);
  if (!module) return Failed("Cannot load the server library " + library);
  const auto entry = reinterpret_cast<TGetSvrController>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, ServerControllerExport)));
  if (!entry) return Failed("The server library " + library + " does not export " + ServerControllerExport);
  std::unique_ptr<TSvrController> controller;
  try {
    controller.reset(entry());
  } catch (const std::exception& e) {
    return Failed("The server library " + library + " made no controller: " + AnsiString(e.what()));
  }
  if (!controller) return Failed("The server library " + library + " made no controller");
  // Succeeds with an empty message unless Run raises; the controller's own message text is then
  // appended after a CRLF, or stands alone when there is no other message.
  TRunOutcome outcome{true, AnsiString()};
  try {
    controller->Run(params);
  } catch (const std::exception& e) {
    outcome = Failed(e.what());
  } catch (...) {
    outcome = Failed("The run failed with an unknown error");
  }
  try {
    const AnsiString text = WideToAnsi(controller->GetMessageText());
    if (!text.empty()) outcome.Message = outcome.Message.empty() ? text : outcome.Message + "\r\n" + text;
  } catch (...) {
  }
  return outcome;
}
