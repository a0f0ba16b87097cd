#pragma once

// Small state files that are read whole and replaced in one step, so that a
// crash or a full disk leaves either the old file or the new one, never half.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace hv {

// The largest state file read back: far above any real one, a few dozen
// bytes per entry.
inline constexpr std::size_t kMaxStateFileBytes = 1 << 20;

// The whole content of `path`, a regular file of at most kMaxStateFileBytes;
// anything else is an error, found without blocking.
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

// What the user is told of a state file that cannot be used:
// "<unreadable> could not be read: <why>" when it cannot be read, and
// "<file> <path> is damaged (<why>); it was moved to … and <consequence>"
// when it cannot be decoded.
struct StateFileWords {
  std::string_view unreadable;
  std::string_view file;
  std::string_view consequence;
};

using Warn = std::function<void(const std::string&)>;

// The text of the state file `path`, or none when it is missing (silently) or
// cannot be read (`warn` hears why).
std::optional<std::string> read_state_text(const std::filesystem::path& path, const StateFileWords& words,
                                           const Warn& warn);

// Moves a state file that could not be decoded to "<path>.damaged"
// (replacing an older one), so that it is neither lost nor read again, and
// tells the user through `warn`.
void set_aside_damaged(const std::filesystem::path& path, const StateFileWords& words, std::string_view why,
                       const Warn& warn);

// A state file's decoded value, and the text it was decoded from.
template <typename T>
struct StateFile {
  T value;
  std::string text;
};

// The state file `path` decoded by `decode`; none when it is missing,
// unreadable or damaged, as read_state_text and set_aside_damaged say.
template <typename T>
std::optional<StateFile<T>> read_state_file(const std::filesystem::path& path,
                                            Result<T> (*decode)(std::string_view),
                                            const StateFileWords& words, const Warn& warn) {
  auto text = read_state_text(path, words, warn);
  if (!text) return std::nullopt;
  auto value = decode(*text);
  if (!value) {
    set_aside_damaged(path, words, value.error().message, warn);
    return std::nullopt;
  }
  return StateFile<T>{std::move(*value), std::move(*text)};
}

}  // namespace hv
