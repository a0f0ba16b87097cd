// check_file_or_append against a real directory: the input names a file and
// the names already taken; the answer must be a free path in the same
// directory with the given extension, and the given path itself when free.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/naming.h"

namespace {

constexpr std::size_t kMaxNames = 8;
constexpr std::size_t kMaxNameLength = 120;

// A folder in the working directory (the build folder under CTest), made on
// first use and emptied after every input. libFuzzer ends the process without
// running exit handlers, so a fresh temporary folder per run would be left behind.
const std::string& scratch_dir() {
  static const std::string dir = [] {
    std::string path = "naming_fuzzer_scratch";
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) std::abort();
    return path;
  }();
  return dir;
}

// A single path component: no "/" and no NUL, never "." or "..", not empty.
std::string component(std::string_view raw) {
  std::string name(raw.substr(0, kMaxNameLength));
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '_';
  }
  if (name.empty() || name == "." || name == "..") name += "x";
  return name;
}

std::string_view extension(std::string_view name) {
  auto dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view("(none)") : name.substr(dot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names;
  while (!input.empty() && names.size() < kMaxNames) {
    auto end = input.find('\n');
    names.push_back(component(input.substr(0, end)));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  }
  if (names.empty()) return 0;

  const std::string& dir = scratch_dir();
  bool given_taken = false;
  for (std::size_t i = 1; i < names.size(); ++i) {
    int fd = ::open((dir + "/" + names[i]).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    given_taken = given_taken || names[i] == names[0];
  }

  std::string given = dir + "/" + names[0];
  std::string chosen = hv::check_file_or_append(given);
  std::string_view chosen_name = std::string_view(chosen).substr(dir.size() + 1);
  struct stat status;
  if (chosen.compare(0, dir.size() + 1, dir + "/") != 0 || chosen_name.find('/') != std::string_view::npos ||
      ::lstat(chosen.c_str(), &status) == 0 || (!given_taken && chosen != given) ||
      extension(chosen_name) != extension(names[0])) {
    std::abort();
  }

  for (std::size_t i = 1; i < names.size(); ++i) ::unlink((dir + "/" + names[i]).c_str());
  return 0;
}
