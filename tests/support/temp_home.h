#pragma once

#include <filesystem>

namespace hv::test {

// A fresh temporary folder used as the home directory: HOME and the XDG
// configuration, data and cache locations point into it while the object
// lives. With no user-dirs.dirs there, the Downloads folder is
// <home>/Downloads. Removed with everything in it on destruction.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path config_dir() const { return path_ / ".config"; }
  std::filesystem::path download_dir() const { return path_ / "Downloads"; }

 private:
  std::filesystem::path path_;
};

}  // namespace hv::test
