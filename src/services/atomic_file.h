#pragma once

// Small state files that are read whole and replaced in one step, so that a
// crash or a full disk leaves either the old file or the new one, never half.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace hv {

// The whole content of `path`, a regular file of at most 1 MiB; anything
// else is an error, found without blocking.
Result<std::string> read_whole_file(const std::filesystem::path& path);

enum class FileAccess {
  Default,    // as the umask leaves it
  OwnerOnly,  // mode 0600: the file holds the user's secrets
};

// Writes `bytes` as `dir`/`name`, creating `dir` with any missing parents: a
// temporary file beside the target is flushed to disk and renamed over it,
// then the directory is flushed so that the rename lasts.
Result<void> replace_file(const std::filesystem::path& dir, std::string_view name, std::string_view bytes,
                          FileAccess access = FileAccess::Default);

// Moves a state file that could not be decoded to "<path>.damaged", so that
// it is neither lost nor read again, and tells the user through `warn`:
// "<file> <path> is damaged (<why>); it was moved to … and <consequence>".
void set_aside_damaged(const std::filesystem::path& path, std::string_view file, std::string_view why,
                       std::string_view consequence, const std::function<void(const std::string&)>& warn);

}  // namespace hv
