/*
 * Keeps an interrupted or failed run from leaving half its work behind. HeldSignals comes first,
 * since run_command and Staging both ask it whether a signal has arrived. A Staging is made, its
 * folder filled, and commit called once to move the results out by renaming. Its destructor
 * removes the staging folder in either case, and the folders made on the way only when commit did
 * not succeed.
 */
#include "tools/new_app/staging.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>

extern char** environ;

namespace hv::tools {

HeldSignals::HeldSignals() {
  sigemptyset(&set_);
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set_, number);
  // The signals must be blocked before they can be read from a signalfd; unblocked, their default
  // action would end the process.
  sigprocmask(SIG_BLOCK, &set_, nullptr);
  fd_.reset(::signalfd(-1, &set_, SFD_NONBLOCK | SFD_CLOEXEC));
}

bool HeldSignals::arrived() {
  signalfd_siginfo info{};
  // Non-blocking reads empty the descriptor, one record at a time, and only the first signal is
  // remembered. From then on the answer stays true.
  while (fd_ && ::read(fd_.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (!received_) received_ = static_cast<int>(info.ssi_signo);
  }
  if (!fd_) {
    // Without a signalfd, the pending set says as much.
    sigset_t pending;
    sigpending(&pending);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      if (sigismember(&pending, number) && !received_) received_ = number;
    }
  }
  return received_ != 0;
}

Result<std::string> run_command(const std::vector<std::string>& command, HeldSignals& signals) {
  std::array<int, 2> pipe_fds{};
  // With O_CLOEXEC the child keeps only the copies dup2 makes as its output and error output.
  if (::pipe2(pipe_fds.data(), O_CLOEXEC) != 0)
    return Error{"cannot run " + command.front() + ": " + error_text(errno)};
  UniqueFd from_child(pipe_fds[0]), to_parent(pipe_fds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_parent.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, to_parent.get(), STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  // A new program inherits the signal mask, so without an empty one the child would start with
  // these signals blocked.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &signals.set());
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  for (const auto& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv.front(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawnp returns its error number and does not report it through errno.
  if (spawned != 0) return Error{"cannot run " + command.front() + ": " + error_text(spawned)};
  // While the parent holds a writing end, the read below would never see the end of the output.
  to_parent.reset();

  std::string output;
  bool interrupted = false;
  for (;;) {
    std::array<pollfd, 2> ready{pollfd{from_child.get(), POLLIN, 0}, pollfd{signals.fd(), POLLIN, 0}};
    // Without a signalfd only the pipe is watched. After EINTR the signals are still checked, and
    // revents is 0, so the loop goes round again.
    if (::poll(ready.data(), signals.fd() >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) break;
    if (signals.arrived()) {
      interrupted = true;
      ::kill(child, SIGKILL);
      break;
    }
    if (ready[0].revents == 0) continue;
    std::array<char, 4096> chunk{};
    const auto got = ::read(from_child.get(), chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    // 0 means that no one holds the writing end any more; a read error ends the loop as well.
    if (got <= 0) break;
    output.append(chunk.data(), static_cast<std::size_t>(got));
  }
  int status = 0;
  // Runs after a kill too, so that no zombie is left.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (interrupted) return Error{command.front() + " was stopped by a signal"};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return Error{command.front() + " failed" + (output.empty() ? std::string() : ":\n" + output)};
  }
  return output;
}

Result<Staging> Staging::make(const std::filesystem::path& parent, HeldSignals& signals) {
  // Made before the folders are, so that an early return also removes those already created.
  Staging staging({}, signals);
  if (auto made = staging.make_folder(parent); !made) return made.error();
  // commit renames out of this folder, and rename works only within one file system, so `parent`
  // must share it with the destinations.
  std::string name = (parent / ".harbovane-new-app-XXXXXX").string();
  if (!::mkdtemp(name.data()))
    return Error{"cannot write into " + parent.string() + ": " + error_text(errno)};
  staging.dir_ = name;
  return staging;
}

Staging::Staging(Staging&& other) noexcept
    : dir_(std::move(other.dir_)),
      signals_(other.signals_),
      made_(std::move(other.made_)),
      committed_(std::exchange(other.committed_, true)) {
  other.dir_.clear();
  other.made_.clear();
}

Staging::~Staging() {
  std::error_code ignored;
  // After a commit this also deletes the replaced files, which lie inside. It comes first, because
  // folders can be removed only once they are empty.
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  if (!committed_) remove_made_folders();
}

// Goes backwards, since make_folder lists each folder after the one that holds it.
void Staging::remove_made_folders() {
  // Only folders still empty: what else came into them is not ours.
  for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) ::rmdir(folder->c_str());
  made_.clear();
}

Result<void> Staging::make_folder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> missing;
  // For "a/b/c" with only "a" there, this collects c and b; the loop below then makes b before c.
  for (auto at = folder; !at.empty() && !std::filesystem::exists(at); at = at.parent_path()) {
    missing.push_back(at);
    // The root is its own parent, so the walk would not end there by itself.
    if (at == at.parent_path()) break;
  }
  for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
    if (::mkdir(at->c_str(), 0755) != 0 && errno != EEXIST) {
      return Error{"cannot make the folder " + at->string() + ": " + error_text(errno)};
    }
    made_.push_back(*at);
  }
  if (!std::filesystem::is_directory(folder)) return Error{folder.string() + " is not a folder"};
  return {};
}

Result<void> Staging::commit(
    const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& moves) {
  // What each move replaced waits here until all are done.
  const auto kept = dir_ / "replaced";
  if (::mkdir(kept.c_str(), 0700) != 0)
    return Error{"cannot write into " + dir_.string() + ": " + error_text(errno)};
  struct Done {
    std::filesystem::path from, to, replaced;
  };
  std::vector<Done> done;
  std::optional<Error> failure;
  for (const auto& [from, to] : moves) {
    Done move{from, to, {}};
    if (auto made = make_folder(to.parent_path()); !made) {
      failure = made.error();
      break;
    }
    // symlink_status does not follow links, so even a dangling link is found, and it is the link
    // that is set aside, not its target.
    if (std::filesystem::symlink_status(to).type() != std::filesystem::file_type::not_found) {
      // Named by the number of moves done so far, "0" for the first, so no two share a name.
      move.replaced = kept / std::to_string(done.size());
      if (::rename(to.c_str(), move.replaced.c_str()) != 0) {
        failure = Error{"cannot replace " + to.string() + ": " + error_text(errno)};
        break;
      }
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
      failure = Error{"cannot write " + to.string() + ": " + error_text(errno)};
      // This move is not in `done` yet, so the undoing below would miss what it had set aside.
      if (!move.replaced.empty()) ::rename(move.replaced.c_str(), to.c_str());
      break;
    }
    done.push_back(std::move(move));
  }
  // The last point at which a signal still undoes the moves; one that came during them is seen
  // here.
  if (!failure && signals_->arrived()) failure = Error{"stopped by a signal"};
  if (failure) {
    // Undone last to first, so that moves touching the same place are unwound in the right order.
    // The staged files return to the staging folder.
    for (auto move = done.rbegin(); move != done.rend(); ++move) {
      ::rename(move->to.c_str(), move->from.c_str());
      if (!move->replaced.empty()) ::rename(move->replaced.c_str(), move->to.c_str());
    }
    return *failure;
  }
  committed_ = true;
  return {};
}

}  // namespace hv::tools
