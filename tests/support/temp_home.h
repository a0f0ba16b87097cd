#pragma once

#include <filesystem>

namespace hv::test {

// A fresh temporary folder used as the home directory: HOME and the XDG
// configuration, data, cache and download locations point into it while the
// object lives. Removed with everything in it on destruction.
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
