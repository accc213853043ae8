// The desktop browser: xdg-open started with posix_spawnp and an argv array.
// No shell ever sees the URL, so quotes, ';' or '$(...)' in it are just
// characters of one argument.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/core/log.h"
#include "platform/host/browser.h"
#include "platform/host/browser_headless.h"

extern char** environ;

namespace rd {
namespace {

class DesktopBrowser final : public Browser {
 public:
  ~DesktopBrowser() override { Reap(); }

  bool OpenUrl(std::string_view url) override {
    Reap();
    std::string error;
    if (!IsBrowsableUrl(url, &error)) {
      LogBrowserRefusal(error);
      return false;
    }
    std::vector<std::string> args = BrowserCommand(url);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
      Log::Write("Browser could not start " + args[0] + ": " + std::strerror(rc));
      return false;
    }
    children_.push_back(pid);
    return true;
  }

 private:
  // xdg-open usually exits at once, but may stay until the browser closes;
  // finished children are collected here rather than waited for, so the game
  // never blocks and no zombie outlives the next call. Ignoring SIGCHLD
  // instead would change how every other child of the process is reaped.
  void Reap() {
    std::erase_if(children_, [](pid_t pid) {
      int status = 0;
      pid_t r = waitpid(pid, &status, WNOHANG);
      return r == pid || (r < 0 && errno == ECHILD);
    });
  }

  std::vector<pid_t> children_;
};

}  // namespace

std::unique_ptr<Browser> CreateDesktopBrowser() { return std::make_unique<DesktopBrowser>(); }

}  // namespace rd
