/*
 * Turns the command line into an Options value, or into an error that names the option at fault.
 * parse_options first collects raw strings and switches in one pass, then settles which task is
 * meant, and only then checks the values, so an unknown or repeated option is reported before a
 * malformed value. The checking functions take the label to use in their messages and hand
 * accepted text back unchanged. The values of --icon, --css and --out are passed on as given,
 * without a look at the file system.
 */
#include "tools/new_app/options.h"

#include <glib.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "shell/app_id.h"

namespace hv::tools {
namespace {

// Both limits count characters, not bytes: a name of 100 two-byte letters takes 200 bytes and
// still passes.
constexpr std::size_t kLongestName = 100;
constexpr std::size_t kLongestText = 1000;

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Parses as a floating-point number so that "12.5" can be refused as not whole rather than as not
// a number. Other forms strtod knows pass when their value is whole: "1e3" gives 1000.
Result<int> window_length(std::string_view option, const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so "800px" leaves end at the "p". Empty
  // text needs its own test, because there the start is also the end.
  if (text.empty() || end != text.c_str() + text.size()) {
    return Error{std::string(option) + " " + quoted(text) + " is not a number of pixels"};
  }
  // strtod also reads "inf" and "nan", and NaN would slip through both comparisons, hence
  // isfinite. The upper bound, itself allowed, keeps the cast to int below within range.
  if (!std::isfinite(value) || value <= 0 || value > 100000) {
    return Error{std::string(option) + " " + text + " is out of range; give a number of pixels above 0"};
  }
  if (value != std::floor(value)) {
    return Error{std::string(option) + " " + text + " is not a whole number of pixels"};
  }
  return static_cast<int>(value);
}

}  // namespace

std::string usage() {
  return "Usage: harbovane-new-app --url URL [--name NAME] [--id ID] [--icon IMAGE] [--width PIXELS]\n"
         "                         [--height PIXELS] [--user-agent TEXT] [--menu] [--css FILE]\n"
         "                         [--replace | --deb --out DIR]\n"
         "       harbovane-new-app --list\n"
         "       harbovane-new-app --remove ID [--purge]\n"
         "\n"
         "Makes the app of a web site, a copy of harbovane with the site's own configuration, and\n"
         "installs it for you (~/.local/share): its launcher entry, icons and AppStream data.\n"
         "What is not given is taken from the site's web app manifest: name, start address, scope,\n"
         "icon, shortcuts and the link schemes it handles; a site without one gives its page title\n"
         "and icon.\n"
         "\n"
         "  --url URL          the site's address (http or https)\n"
         "  --name NAME        the app's name (default: the manifest's, else the page title)\n"
         "  --id ID            bundle identifier, e.g. com.example.mail (default: from the host and name)\n"
         "  --icon IMAGE       the app's icon, an image file (default: the site's)\n"
         "  --width PIXELS     window width\n"
         "  --height PIXELS    window height\n"
         "  --user-agent TEXT  the user agent the site sees\n"
         "  --menu             give the window a menu bar\n"
         "  --css FILE         the site's own style adjustments, applied on its host only\n"
         "  --replace          replace the installed app of the same identifier\n"
         "  --deb --out DIR    make a Debian package in DIR instead of installing\n"
         "  --list             list your apps\n"
         "  --remove ID        remove your app ID (its identifier or desktop entry name)\n"
         "  --purge            with --remove, also its data, cache and settings\n";
}

Result<std::string> checked_text(std::string_view what, std::string_view text, std::size_t longest) {
  const bool utf8 = g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
  bool blank = true, control = false;
  // The cast matters where char is signed: the bytes of a multi-byte character would be negative
  // and count as control characters. Only spaces count as blank, since a tab is already caught as
  // a control character. Empty text never enters the loop and so stays blank.
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) control = true;
    if (c != ' ') blank = false;
  }
  // Text that is not UTF-8 is shown as "..." to keep its broken bytes out of the message.
  if (!utf8 || blank || control) {
    return Error{std::string(what) + " " + quoted(utf8 ? text : "...") +
                 " must be non-empty text without control characters"};
  }
  // g_utf8_strlen expects valid UTF-8, so the count has to come after the check above.
  const auto characters = g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
  if (static_cast<std::size_t>(characters) > longest) {
    return Error{std::string(what) + " is " + std::to_string(characters) + " characters long; give at most " +
                 std::to_string(longest)};
  }
  return std::string(text);
}

Result<std::string> checked_site_address(std::string_view what, std::string_view text) {
  const std::string address(text);
  const std::string prefix = std::string(what) + " " + quoted(text);
  // The scheme is read on its own first, to give a more helpful message than a failed parse would.
  // "mail.example.com" has none, while "example.com:8080" is refused for having the scheme
  // "example.com".
  g_autofree char* scheme = g_uri_parse_scheme(address.c_str());
  if (!scheme)
    return Error{prefix + " has no scheme; give a full http or https address such as https://example.com/"};
  const std::string lower = g_ascii_strdown(scheme, -1);
  if (lower != "http" && lower != "https") {
    return Error{prefix + " has the scheme " + quoted(scheme) +
                 "; give a full http or https address such as https://example.com/"};
  }
  g_autoptr(GError) error = nullptr;
  g_autoptr(GUri) uri = g_uri_parse(address.c_str(), G_URI_FLAGS_ENCODED, &error);
  if (!uri) {
    if (error->code == G_URI_ERROR_BAD_PORT) return Error{prefix + " has a bad port: " + error->message};
    return Error{prefix + " cannot be read as an address: " + error->message};
  }
  const char* host = g_uri_get_host(uri);
  if (!host || !*host)
    return Error{prefix + " has no host; give a full address such as https://example.com/"};
  return address;
}

Result<std::string> checked_identifier(std::string_view what, std::string_view text) {
  auto id = shell::application_id(text);
  if (!id) {
    // The program's own rule, said of the option.
    auto message = id.error().message;
    constexpr std::string_view kSubject = "the bundle identifier ";
    // Cuts the rule's own subject so that the option's label takes its place. A message that
    // starts differently is kept whole after the label.
    if (message.starts_with(kSubject)) message = message.substr(kSubject.size());
    return Error{std::string(what) + " " + message};
  }
  // The result of application_id serves only as the check; the caller gets the identifier as it
  // was given.
  return std::string(text);
}

Result<Options> parse_options(const std::vector<std::string_view>& arguments) {
  Options options;
  bool list = false, help = false, remove = false;
  // Kept as text at first, because their fields in Options take only the checked address and the
  // converted numbers.
  std::optional<std::string> url, width, height;
  // Each option points to the slot it fills. A slot without a value means the option has not been
  // seen yet, which is how repeats are found.
  const std::map<std::string_view, std::optional<std::string>*> values = {
      {"--url", &url},
      {"--name", &options.name},
      {"--id", &options.id},
      {"--icon", &options.icon},
      {"--width", &width},
      {"--height", &height},
      {"--user-agent", &options.user_agent},
      {"--css", &options.css},
      {"--out", &options.out}};
  const std::map<std::string_view, bool*> switches = {
      {"--menu", &options.menu},   {"--deb", &options.deb}, {"--replace", &options.replace},
      {"--purge", &options.purge}, {"--list", &list},       {"--help", &help}};
  std::optional<std::string> removed;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view option = arguments[i];
    std::optional<std::string> inline_value;
    if (const auto equals = option.find('='); option.starts_with("--") && equals != std::string_view::npos) {
      inline_value = std::string(option.substr(equals + 1));
      option = option.substr(0, equals);
    }
    // A switch with a value, such as --menu=yes, does not match here and ends as an unknown
    // argument. Repeating a plain switch changes nothing.
    if (auto flag = switches.find(option); flag != switches.end() && !inline_value) {
      *flag->second = true;
      continue;
    }
    auto value = values.find(option);
    const bool removing = option == "--remove";
    if (value == values.end() && !removing) {
      return Error{"unknown argument " + quoted(arguments[i]) + "; see harbovane-new-app --help"};
    }
    if (!inline_value) {
      if (i + 1 >= arguments.size()) return Error{std::string(option) + " needs a value"};
      // The next argument is taken whatever it looks like, so a value may itself begin with "--".
      // Advancing i keeps the loop from reading it again as an option.
      inline_value = std::string(arguments[++i]);
    }
    // --remove has no entry in the map, so value must not be dereferenced for it.
    auto& slot = removing ? removed : *value->second;
    if (slot) return Error{std::string(option) + " is given twice"};
    slot = std::move(inline_value);
    remove = remove || removing;
  }
  // Help needs no --url and goes before the checks below, but an error found in the pass above has
  // already been returned.
  if (help) {
    options.task = Task::Help;
    return options;
  }
  if (list || remove) {
    if (url || options.deb || options.replace || (list && remove)) {
      return Error{list ? "--list takes no other options" : "--remove takes only --purge"};
    }
    options.task = list ? Task::List : Task::Remove;
    if (remove) options.remove = *removed;
    return options;
  }
  if (options.purge) return Error{"--purge goes with --remove"};
  if (!url) return Error{"--url is required: give the site's address, such as https://mail.example.com/"};
  auto address = checked_site_address("--url", *url);
  if (!address) return address.error();
  options.url = std::move(*address);
  // The checked copy is dropped here and for the user agent and identifier below, as options
  // already holds the same text.
  if (options.name) {
    auto name = checked_text("--name", *options.name, kLongestName);
    if (!name) return name.error();
  }
  // text points to an optional string: *text asks whether the option was given, **text is its
  // value.
  for (auto [option, text, slot] :
       {std::tuple{"--width", &width, &options.width}, std::tuple{"--height", &height, &options.height}}) {
    if (!*text) continue;
    auto length = window_length(option, **text);
    if (!length) return length.error();
    *slot = *length;
  }
  if (options.user_agent) {
    auto agent = checked_text("--user-agent", *options.user_agent, kLongestText);
    if (!agent) return agent.error();
  }
  if (options.id) {
    auto id = checked_identifier("--id", *options.id);
    if (!id) return id.error();
  }
  // True when exactly one of the two is given, so the message depends on which one it was.
  if (options.deb != options.out.has_value()) {
    return Error{options.deb ? "--deb needs --out DIR, the folder for the package"
                             : "--out goes with --deb: apps are installed for you unless --deb is given"};
  }
  if (options.deb && options.replace) return Error{"--replace is for installed apps, not with --deb"};
  return options;
}

}  // namespace hv::tools
