/*
 * Creates a uniquely named directory and points the environment at it. The variables are
 * process-wide and stay set after destruction.
 */
#include "support/temp_home.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace hv::test {

TempHome::TempHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "harbovane-home-XXXXXX").string();
  // mkdtemp() replaces the six X's in place, so `pattern` then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = pattern;
  setenv("HOME", path_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config_dir().c_str(), 1);
  setenv("XDG_DATA_HOME", (path_ / ".local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (path_ / ".cache").c_str(), 1);
}

TempHome::~TempHome() {
  // The error_code overload reports a failed removal without throwing from the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace hv::test
