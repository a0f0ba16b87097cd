#pragma once

// What lets the app maker leave nothing behind: the signals that end a run
// are held while it works, so that one arriving at any moment (also between
// making the staging folder and removing it) is seen at the next step; the
// results are put together in a staging folder and moved into place at the
// end, all or none.

#include <signal.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/fd.h"
#include "base/result.h"

namespace hv::tools {

class HeldSignals {
 public:
  // Holds SIGINT, SIGTERM, SIGHUP and SIGQUIT from now on, until the process
  // ends: one that comes once the work is done must not end it on the way
  // out, as if the work had failed.
  HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  // Whether one of them has arrived (it is taken, and remembered).
  bool arrived();
  // The first that arrived, or 0.
  int received() const { return received_; }
  // Readable when one arrives.
  int fd() const { return fd_.get(); }
  const sigset_t& set() const { return set_; }

 private:
  sigset_t set_{};
  UniqueFd fd_;
  int received_ = 0;
};

// Runs `command` (found on PATH) with no signal held and each with its
// default action, and returns what it wrote; fails with that output when it
// ends otherwise than with status 0. A signal arriving meanwhile ends it.
Result<std::string> run_command(const std::vector<std::string>& command, HeldSignals& signals);

// A hidden folder of its own in `parent`, removed with all it holds when this
// goes, together with the folders made through make_folder, unless commit()
// has moved the results out.
class Staging {
 public:
  static Result<Staging> make(const std::filesystem::path& parent, HeldSignals& signals);
  Staging(Staging&& other) noexcept;
  Staging& operator=(Staging&&) = delete;
  ~Staging();

  const std::filesystem::path& dir() const { return dir_; }
  // Makes `folder` and the folders above it that are missing.
  Result<void> make_folder(const std::filesystem::path& folder);
  // Moves each staged path onto its destination (replacing what is there).
  // Fails, with everything put back as it was, when a move fails or a signal
  // arrives before the last is done.
  Result<void> commit(const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& moves);

 private:
  Staging(std::filesystem::path dir, HeldSignals& signals) : dir_(std::move(dir)), signals_(&signals) {}
  void remove_made_folders();

  std::filesystem::path dir_;
  HeldSignals* signals_;
  std::vector<std::filesystem::path> made_;
  bool committed_ = false;
};

}  // namespace hv::tools
