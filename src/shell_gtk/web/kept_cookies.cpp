/*
 * Carries session cookies between WebKit's cookie store and the keeper. The constructor puts the
 * kept ones back; after that a change of the store starts a timer, and when it fires the whole
 * store is read and the cookies without an expiry date go to the keeper. save_now() takes the same
 * read path but runs the main loop until it ends. The store calls share one cancellable, which the
 * destructor cancels.
 */
#include "shell_gtk/web/kept_cookies.h"

#include <string>
#include <utility>

#include "base/callback_guard.h"
#include "base/warn.h"
#include "shell_gtk/cancelled.h"
#include "shell_gtk/web/soup_cookie.h"

namespace hv::shell::gtk {
namespace {

// A burst of changes (a sign-in sets several cookies) is read once.
constexpr guint kSaveDelaySeconds = 10;
// How long quitting waits for the store to list its cookies.
constexpr guint kQuitWaitMilliseconds = 3000;

// Carries one read through the C callback, which owns and deletes it. `self` may be dangling once
// the read was cancelled.
struct Reading {
  KeptCookies* self;
  std::function<void()> done;
};

void cookie_added_cb(GObject* source, GAsyncResult* result, gpointer) {
  guard_callback("putting back a kept cookie", [&] {
    g_autoptr(GError) error = nullptr;
    if (!webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error) &&
        !cancelled(error))
      warn(std::string("A kept login could not be put back: ") + error->message);
  });
}

}  // namespace

KeptCookies::KeptCookies(WebKitWebContext* context, std::shared_ptr<SessionCookieKeeper> keeper)
    : manager_(webkit_web_context_get_cookie_manager(context)),
      keeper_(std::move(keeper)),
      cancellable_(g_cancellable_new()) {
  for (const auto& kept : keeper_->restore()) {
    webkit_cookie_manager_add_cookie(manager_, session_cookie_to_soup(kept).get(), cancellable_.get(),
                                     cookie_added_cb, nullptr);
  }
  g_signal_connect(manager_, "changed", G_CALLBACK(changed_cb), this);
}

KeptCookies::~KeptCookies() {
  g_signal_handlers_disconnect_by_data(manager_, this);
  if (save_due_ != 0) g_source_remove(save_due_);
  g_cancellable_cancel(cancellable_.get());
}

void KeptCookies::changed_cb(WebKitCookieManager*, gpointer self) {
  guard_callback("a change of the cookies", [self] {
    auto* kept = static_cast<KeptCookies*>(self);
    // The first change starts the timer and later ones do not extend it: changes at 0, 3 and 9
    // seconds give one read at about 10.
    if (kept->save_due_ == 0) kept->save_due_ = g_timeout_add_seconds(kSaveDelaySeconds, save_due_cb, self);
  });
}

gboolean KeptCookies::save_due_cb(gpointer self) {
  guard_callback("keeping the logins", [self] {
    auto* kept = static_cast<KeptCookies*>(self);
    // Returning G_SOURCE_REMOVE ends this source, so its id must not stay behind: the next change
    // could start no timer, and the destructor would remove a dead source.
    kept->save_due_ = 0;
    kept->read_and_save([] {});
  });
  return G_SOURCE_REMOVE;
}

void KeptCookies::read_and_save(std::function<void()> done) {
  auto* reading = new Reading{this, std::move(done)};
  webkit_cookie_manager_get_all_cookies(manager_, cancellable_.get(), cookies_read_cb, reading);
}

void KeptCookies::cookies_read_cb(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reading> reading(static_cast<Reading*>(data));
  guard_callback("reading the cookies to keep", [&] {
    g_autoptr(GError) error = nullptr;
    GList* cookies =
        webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
    // The destructor cancels, so this must return before `self` or `done` is touched.
    if (cancelled(error)) return;
    if (error) {
      warn(std::string("The logins could not be kept: cannot read the cookies: ") + error->message);
    } else {
      std::vector<Cookie> session;
      for (GList* item = cookies; item; item = item->next) {
        auto* cookie = static_cast<SoupCookie*>(item->data);
        if (!soup_cookie_get_expires(cookie)) session.push_back(cookie_from_soup(cookie));
      }
      g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
      reading->self->keeper_->save(session);
    }
    // Runs after a failed read too, so that save_now() stops waiting at once.
    reading->done();
  });
}

void KeptCookies::save_now() {
  if (save_due_ != 0) {
    g_source_remove(save_due_);
    save_due_ = 0;
  }
  bool done = false;
  bool timed_out = false;
  read_and_save([&done] { done = true; });
  // The loop below blocks until some event arrives; this timer bounds the wait.
  const guint wake = g_timeout_add(
      kQuitWaitMilliseconds,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timed_out);
  while (!done && !timed_out) g_main_context_iteration(nullptr, TRUE);
  // A timer that fired has already removed itself.
  if (!timed_out) g_source_remove(wake);
  if (!done) {
    warn("The logins could not be kept: the cookie store did not answer");
    // `done` lives on this stack, so a late answer must not run the callback that writes to it.
    g_cancellable_cancel(cancellable_.get());
  }
}

}  // namespace hv::shell::gtk
