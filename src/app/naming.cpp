#include "app/naming.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/fd.h"
#include "base/utf8.h"

namespace hv {
namespace {

// The longest file name that Linux file systems hold, in bytes.
constexpr std::size_t kMaxNameBytes = 255;

// `stem` followed by `tail` (a counter and an extension), the stem shortened
// so that the whole fits in a file name; a tail too long to keep is cut
// along with the rest.
std::string fit_name(std::string_view stem, std::string_view tail) {
  if (stem.size() + tail.size() <= kMaxNameBytes) return std::string(stem).append(tail);
  if (tail.size() >= kMaxNameBytes)
    return std::string(utf8_cut(std::string(stem).append(tail), kMaxNameBytes));
  return std::string(utf8_cut(stem, kMaxNameBytes - tail.size())).append(tail);
}

// The number after a stem's last "-", when that text is one or more decimal
// digits, optionally after one "+", with a value the counter can advance
// from. A suffix holding the counter's largest value, 4294967295, is not
// advanced (there is no next number); the name gets a fresh "-1" instead.
std::optional<std::uint32_t> counter_suffix(std::string_view stem, std::size_t dash) {
  std::string_view digits = stem.substr(dash + 1);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (value == std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return value;
}

// The next candidate's file name: the stem's counter advanced, or "-1"
// appended to a stem that has none; the extension is put back unchanged.
std::string next_file_name(std::string_view name) {
  std::size_t dot = name.rfind('.');
  bool has_extension = dot != std::string_view::npos && dot != 0;
  std::string_view stem = has_extension ? name.substr(0, dot) : name;
  std::string_view extension = has_extension ? name.substr(dot + 1) : std::string_view();

  std::size_t dash = stem.rfind('-');
  std::optional<std::uint32_t> counter =
      dash == std::string_view::npos ? std::nullopt : counter_suffix(stem, dash);
  std::string tail = "-" + std::to_string(counter ? *counter + 1 : 1);
  if (has_extension) tail.append(".").append(extension);
  return fit_name(counter ? stem.substr(0, dash) : stem, tail);
}

// The next candidate after the taken `path`.
std::string next_path(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, name_start) + next_file_name(std::string_view(path).substr(name_start));
}

// A symbolic link counts as taken even when it leads nowhere: writing
// through it would put the file outside the chosen directory.
bool exists(const std::string& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0;
}

// The last taken candidate of the chain that goes on from the taken `taken`.
template <typename Taken>
std::string last_taken_from(std::string taken, const Taken& is_taken) {
  for (std::string candidate = next_path(taken); is_taken(candidate); candidate = next_path(taken)) {
    taken = std::move(candidate);
  }
  return taken;
}

// A path's directory ("/" for a file at the root) and file name; none for a
// path without a directory.
std::optional<std::pair<std::string, std::string>> split_path(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return std::pair(slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1));
}

}  // namespace

// The last candidate found taken for each requested name, by directory. Only
// directories with entries are watched, and the first name that leaves one
// forgets its entries and its watch.
class NameMemo::Entries {
 public:
  Entries() : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

  // The last candidate known taken in the chain starting at `path`, if any.
  std::optional<std::string> last_taken(const std::string& path) {
    std::lock_guard lock(mutex_);
    read_events();
    auto parts = split_path(path);
    if (!parts) return std::nullopt;
    auto watch = watches_.find(parts->first);
    if (watch == watches_.end()) return std::nullopt;
    const auto& names = directories_.at(watch->second).names;
    auto found = names.find(parts->second);
    if (found == names.end()) return std::nullopt;
    return found->second;
  }

  // A held name that is let go was never in the directory: no event says so.
  void forget_everything() {
    std::lock_guard lock(mutex_);
    forget_all();
  }

  void remember(const std::string& path, std::string taken) {
    std::lock_guard lock(mutex_);
    auto parts = split_path(path);
    if (!parts) return;
    // A bound on memory; forgetting costs only a rescan.
    if (count_ >= kMaxEntries) forget_all();
    auto watch = watch_directory(parts->first);
    if (!watch) return;
    if (directories_.at(*watch).names.insert_or_assign(std::move(parts->second), std::move(taken)).second) {
      ++count_;
    }
    // Read only now: a name that left during the scan forgets this entry too.
    read_events();
  }

 private:
  static constexpr std::size_t kMaxEntries = 4096;

  struct Directory {
    std::string path;
    std::unordered_map<std::string, std::string> names;  // requested name -> last candidate taken
  };

  // The watch of `dir`, added when it has none; none when it cannot be watched.
  std::optional<int> watch_directory(const std::string& dir) {
    if (auto found = watches_.find(dir); found != watches_.end()) return found->second;
    if (!inotify_) return std::nullopt;
    int watch = ::inotify_add_watch(inotify_.get(), dir.c_str(),
                                    IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (watch < 0) return std::nullopt;
    watches_.emplace(dir, watch);
    directories_.emplace(watch, Directory{dir, {}});
    return watch;
  }

  void forget(int watch) {
    auto found = directories_.find(watch);
    if (found == directories_.end()) return;  // forgotten already, as after its removal's IN_IGNORED
    count_ -= found->second.names.size();
    ::inotify_rm_watch(inotify_.get(), watch);
    watches_.erase(found->second.path);
    directories_.erase(found);
  }

  void forget_all() {
    while (!directories_.empty()) forget(directories_.begin()->first);
  }

  // A departure from a directory forgets it, a lost event everything.
  void read_events() {
    if (!inotify_) return;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
      auto count = ::read(inotify_.get(), buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return;
      for (std::size_t at = 0; at < static_cast<std::size_t>(count);) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += sizeof(inotify_event) + event->len;
        if (event->mask & IN_Q_OVERFLOW) {
          forget_all();
        } else {
          forget(event->wd);
        }
      }
    }
  }

  std::mutex mutex_;
  UniqueFd inotify_;
  std::unordered_map<std::string, int> watches_;    // guarded by mutex_; directory -> its watch
  std::unordered_map<int, Directory> directories_;  // guarded by mutex_; by watch
  std::size_t count_ = 0;                           // guarded by mutex_; entries of all directories
};

namespace {

// Characters that take no room on screen (zero-width spaces and joiners,
// fillers, format and tag characters) or break lines: "\u200B.bashrc"
// would read as a hidden ".bashrc", "report\u2028.pdf" as two names.
bool invisible(char32_t code) {
  return code == 0x00AD || code == 0x034F || code == 0x115F || code == 0x1160 || code == 0x17B4 ||
         code == 0x17B5 || code == 0x180E || (code >= 0x200B && code <= 0x200D) || code == 0x2028 ||
         code == 0x2029 || (code >= 0x2060 && code <= 0x2064) || (code >= 0x206A && code <= 0x206F) ||
         code == 0x3164 || code == 0xFEFF || code == 0xFFA0 || (code >= 0xFFF9 && code <= 0xFFFB) ||
         (code >= 0x1D173 && code <= 0x1D17A) || (code >= 0xE0000 && code <= 0xE007F);
}

// Replaces control characters, including line breaks, the marks that
// reorder text (which could make a name read as another), invisible
// characters and bytes that are not UTF-8 by "_", as the web view does with
// the names it suggests.
std::string without_hidden_characters(std::string_view name) {
  std::string kept;
  for (std::size_t at = 0; at < name.size();) {
    std::size_t length = utf8_sequence_length(name.substr(at));
    if (length == 0) {
      kept += '_';
      ++at;
      continue;
    }
    auto sequence = name.substr(at, length);
    at += length;
    char32_t code = static_cast<unsigned char>(sequence[0]) & (length == 1 ? 0x7F : 0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
      code = (code << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
    }
    bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
    bool reorders = code == 0x061C || code == 0x200E || code == 0x200F ||
                    (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
    if (control || reorders || invisible(code)) {
      kept += '_';
    } else {
      kept.append(sequence);
    }
  }
  return kept;
}

}  // namespace

std::string check_file_or_append(const std::string& path) {
  if (!exists(path)) return path;
  return next_path(last_taken_from(path, exists));
}

NameMemo::NameMemo() : entries_(std::make_unique<Entries>()) {}

NameMemo::~NameMemo() = default;

bool NameMemo::is_taken(const std::string& path) {
  if (exists(path)) return true;
  std::lock_guard lock(held_mutex_);
  return held_.contains(path);
}

std::string NameMemo::check_file_or_append(const std::string& path) {
  auto taken_here = [this](const std::string& candidate) { return is_taken(candidate); };
  if (!taken_here(path)) return path;
  std::string taken = last_taken_from(entries_->last_taken(path).value_or(path), taken_here);
  entries_->remember(path, taken);
  return next_path(taken);
}

NameHold::~NameHold() { release(); }

NameHold& NameHold::operator=(NameHold&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::exchange(other.path_, {});
    memo_ = std::exchange(other.memo_, nullptr);
  }
  return *this;
}

void NameHold::release() {
  if (path_.empty()) return;
  memo_->let_go(path_);
  path_.clear();
}

NameHold NameMemo::hold_free_path(const std::string& path) {
  std::lock_guard lock(choosing_);
  std::string free = check_file_or_append(path);
  {
    std::lock_guard hold(held_mutex_);
    held_.insert(free);
  }
  return NameHold(std::move(free), *this);
}

void NameMemo::let_go(const std::string& path) {
  {
    std::lock_guard lock(held_mutex_);
    held_.erase(path);
  }
  entries_->forget_everything();
}

std::string safe_file_name(std::string_view name) {
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string cleaned = without_hidden_characters(name);
  // A leading dot hides a file, and some hidden files are run at log-in.
  cleaned.erase(0, cleaned.find_first_not_of('.'));
  if (cleaned.empty()) return "download";
  std::size_t dot = cleaned.rfind('.');
  if (dot == std::string::npos) return fit_name(cleaned, {});
  return fit_name(std::string_view(cleaned).substr(0, dot), std::string_view(cleaned).substr(dot));
}

}  // namespace hv
