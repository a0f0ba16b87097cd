/*
 * Lets a page of the app register itself as the handler of a link scheme, once the user agrees.
 * register_from_page checks the request and asks; on Allow, keep stores the handler in memory, in
 * a JSON file and in the user's copy of the desktop entry. The constructor reads that JSON file
 * back, and handlers() joins the result with the configured handlers. mutex_ guards registered_
 * and refused_; it is not held while files are written or the question is put.
 */
#include "app/protocol_handlers.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>

#include "base/ascii.h"
#include "base/json/record.h"
#include "base/json/writer.h"
#include "services/atomic_file.h"
#include "shell/bridge_access.h"

extern char** environ;

namespace hv {
namespace {

constexpr std::string_view kFileName = "protocol_handlers.json";

// Writes the form that parse_app_links reads back in the constructor, hence the empty shortcuts
// list. Quoting keeps a quote mark in an address from ending its string early.
std::string file_text(const std::vector<SchemeHandler>& handlers) {
  std::string text = "{\"shortcuts\": [], \"protocol_handlers\": [";
  for (std::size_t i = 0; i < handlers.size(); ++i) {
    text += (i ? ", " : "") + std::string("{\"scheme\": ") + json::quoted(handlers[i].scheme) +
            ", \"url\": " + json::quoted(handlers[i].url) + "}";
  }
  return text + "]}\n";
}

}  // namespace

// Returns at once; the work runs on a detached thread, which owns a copy of the path because the
// caller's may be gone by then. If the tool cannot be started, nothing is reported.
void refresh_entry_cache(const std::filesystem::path& applications) {
  std::thread([dir = applications.string()] {
    std::vector<std::string> command = {"update-desktop-database", "-q", dir};
    std::vector<char*> argv;
    // The pointers lead into the strings of `command`, which must not change or go away before the
    // spawn. The null pointer marks the end of the list.
    for (auto& argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      // Collects the ended child, which would otherwise stay behind as a zombie process.
      waitpid(child, &status, 0);
    }
  }).detach();
}

// Adds the scheme to the MimeType line of the [Desktop Entry] group and copies other lines as they
// are. For "tel", "MimeType=text/html;" becomes "MimeType=text/html;x-scheme-handler/tel;". A
// group without such a line gets one at its end, and text without the group gets none. Each line
// is written with a line break, even a last one that had none.
std::string entry_with_scheme(std::string_view entry, std::string_view scheme) {
  const std::string type = "x-scheme-handler/" + std::string(scheme) + ";";
  std::string out;
  bool in_main_group = false, added = false;
  auto add_line = [&] {
    if (in_main_group && !added) {
      out += "MimeType=" + type + "\n";
      added = true;
    }
  };
  std::size_t at = 0;
  while (at < entry.size()) {
    const auto end = entry.find('\n', at);
    std::string line(entry.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    at = end == std::string_view::npos ? entry.size() : end + 1;
    if (line.starts_with("[")) {
      // Must come before in_main_group changes, since it tests the group that ends here.
      add_line();
      in_main_group = line == "[Desktop Entry]";
    } else if (in_main_group && line.starts_with("MimeType=")) {
      // The "=" or ";" in front, and the ";" that ends `type`, make this match whole list items
      // only, so a scheme already listed is not added twice.
      if (line.find("=" + type) == std::string::npos && line.find(";" + type) == std::string::npos) {
        if (!line.ends_with(";")) line += ";";
        line += type;
      }
      added = true;
    }
    out += line + "\n";
  }
  // The main group may be the last one, with no header after it to trigger this.
  add_line();
  return out;
}

ProtocolHandlers::ProtocolHandlers(std::vector<SchemeHandler> configured, std::vector<std::string> own_hosts,
                                   HandlerPlaces places, std::function<void(const std::string&)> warn,
                                   std::function<void(const std::filesystem::path&)> entries_changed)
    : own_hosts_(std::move(own_hosts)),
      places_(std::move(places)),
      warn_(std::move(warn)),
      entries_changed_(std::move(entries_changed)),
      handlers_(std::move(configured)) {
  auto text = read_whole_file(places_.data_dir / kFileName);
  if (!text) return;  // none registered yet
  auto kept = parse_app_links(*text);
  if (!kept) {
    // Calls the member, as the parameter `warn` has been moved from. A broken file costs the
    // registered handlers but does not stop the program.
    warn_("the registered link handlers in " + (places_.data_dir / kFileName).string() +
          " cannot be read: " + kept.error().message);
    return;
  }
  for (auto& handler : kept->scheme_handlers) {
    // Checked again on loading, as the file or the app's own hosts may have changed since it was
    // written. Entries dropped here also vanish from the file at the next keep.
    if (is_registrable_scheme(handler.scheme) && shell::is_own_address(handler.url, own_hosts_)) {
      registered_.push_back(std::move(handler));
    }
  }
}

std::vector<SchemeHandler> ProtocolHandlers::handlers() const {
  std::lock_guard lock(mutex_);
  // A scheme the site's configuration names keeps its handler.
  auto all = handlers_;
  for (const auto& handler : registered_) {
    // `all` grows during the loop, so if two registered handlers share a scheme, the first one
    // counts.
    if (std::ranges::none_of(all, [&](const SchemeHandler& known) { return known.scheme == handler.scheme; }))
      all.push_back(handler);
  }
  return all;
}

// The reply carries an error text, or nullopt for success. The checks run from cheap to intrusive,
// so the user is asked only about a request that could be granted.
void ProtocolHandlers::register_from_page(shell::CommandCall call) {
  SchemeHandler handler;
  auto read = json::decode<SchemeHandler>(call.args, [](json::Reader& reader, SchemeHandler& out) {
    json::read_record(reader, "struct RegisterProtocolHandlerArgs",
                      {{"scheme", [&](json::Reader& r) { out.scheme = ascii_lower(r.read_string()); }},
                       {"url", [&](json::Reader& r) { out.url = r.read_string(); }}});
  });
  if (!read)
    return call.reply("invalid args for command " + std::string(kRegisterProtocolHandler) + ": " +
                      read.error().message);
  handler = std::move(*read);
  if (!is_registrable_scheme(handler.scheme)) {
    return call.reply("the scheme \"" + handler.scheme +
                      "\" cannot be registered: only mailto, tel, web+ schemes "
                      "and the others browsers allow can");
  }
  const auto host = shell::url_host(handler.url);
  if (!shell::is_own_address(handler.url, own_hosts_) || handler.url.find("%s") == std::string::npos) {
    return call.reply("the handler address must be one of the app's own and hold \"%s\"");
  }
  {
    std::lock_guard lock(mutex_);
    // A repeated registration succeeds without a click or a question, so a page may ask at every
    // load. A new address for a known scheme goes on to the question, and keep then replaces the
    // old one.
    const bool known = std::ranges::any_of(registered_, [&](const SchemeHandler& kept) {
      return kept.scheme == handler.scheme && kept.url == handler.url;
    });
    if (known) return call.reply(std::nullopt);
    if (refused_.contains(handler.scheme)) return call.reply("the user did not allow it");
  }
  if (!call.window) return call.reply("no window to ask in");
  // A new question needs the user's own click or key in the page, as any
  // prompt does.
  if (!call.user_action || !call.user_action()) {
    return call.reply("a link handler is registered only on the user's click or key in the page");
  }
  auto window = call.window;
  // The callback uses `this`, so this object must outlive the open question. The reply is moved
  // into it, so `call` cannot answer any more.
  window->prompt_permission(*host + " wants to open " + handler.scheme + " links",
                            [this, handler, reply = std::move(call.reply)](shell::PromptAnswer answer) {
                              if (answer != shell::PromptAnswer::Allow) {
                                // Only an explicit Deny is remembered, for the whole scheme and
                                // only in memory; after any other refusal the page may ask again.
                                if (answer == shell::PromptAnswer::Deny) {
                                  std::lock_guard lock(mutex_);
                                  refused_.insert(handler.scheme);
                                }
                                return reply("the user did not allow it");
                              }
                              keep(handler);
                              reply(std::nullopt);
                            });
}

void ProtocolHandlers::keep(const SchemeHandler& handler) {
  std::vector<SchemeHandler> registered;
  {
    std::lock_guard lock(mutex_);
    std::erase_if(registered_, [&](const SchemeHandler& kept) { return kept.scheme == handler.scheme; });
    registered_.push_back(handler);
    // A copy, so that the file is written without holding the lock.
    registered = registered_;
  }
  if (auto written = replace_file(places_.data_dir, kFileName, file_text(registered)); !written) {
    warn_("cannot keep the link handler for " + handler.scheme + ": " + written.error().message);
  }
  if (places_.user_entry.empty()) return;  // the app has no entry the desktop could name
  // The user's copy of the entry, made from the installed one when missing.
  auto entry = read_whole_file(places_.user_entry);
  // The first readable entry wins. If none is, `entry` holds the error of the last place tried,
  // which the warning below shows.
  for (const auto& system : places_.system_entries) {
    if (entry) break;
    entry = read_whole_file(system);
  }
  if (!entry) {
    warn_("no desktop entry of the app to add " + handler.scheme + " links to: " + entry.error().message);
    return;
  }
  const auto updated = entry_with_scheme(*entry, handler.scheme);
  if (auto written =
          replace_file(places_.user_entry.parent_path(), places_.user_entry.filename().string(), updated);
      !written) {
    warn_("cannot add " + handler.scheme + " links to the desktop entry: " + written.error().message);
    return;
  }
  // Reached only after the entry was written; the callback is optional and gets the entry's
  // directory.
  if (entries_changed_) entries_changed_(places_.user_entry.parent_path());
}

}  // namespace hv
