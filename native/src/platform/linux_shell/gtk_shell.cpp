// The shell on Linux: GTK 3 window, WebKitGTK web view, the app's own scheme, script evaluation and the
// main-thread dispatch. What the page's calls mean is the bridge's (native/src/bridge).
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <set>

#include "bridge/bridge.h"
#include "config/global_api.h"
#include "json/json.h"
#include "platform/linux_shell/input_order.h"
#include "platform/linux_shell/shell_open.h"
#include "platform/linux_shell/updater.h"
#include "platform/linux_shell/web_view_setup.h"
#include "platform/linux_shell/window_title.h"
#include "platform/shell.h"
#include "support/blocking_pool.h"

namespace larkspur::platform {

namespace {

using linux_shell::Updater;
using namespace std::chrono_literals;

std::string app_page_prefix() { return std::string(config::kAppOrigin) + "/"; }

// No browser menu (Back, Reload and the like would leave or wipe the application's page); a text field
// keeps its editing items.
gboolean only_editing_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
    // Outside an editable element the whole menu is suppressed, because returning TRUE from this
    // signal tells WebKit not to show it.
    if (!webkit_hit_test_result_context_is_editable(hit)) return TRUE;
    static const WebKitContextMenuAction kept[] = {
        WEBKIT_CONTEXT_MENU_ACTION_CUT,    WEBKIT_CONTEXT_MENU_ACTION_COPY,       WEBKIT_CONTEXT_MENU_ACTION_PASTE,
        WEBKIT_CONTEXT_MENU_ACTION_DELETE, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
    };
    // The item list is copied because removing items from the menu changes the menu's own list
    // while it is being walked.
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* l = items; l; l = l->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
        const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
        // Every item whose stock action is not one of the five kept actions is removed from the
        // menu.
        if (std::find(std::begin(kept), std::end(kept), action) == std::end(kept)) webkit_context_menu_remove(menu, item);
    }
    g_list_free(items);
    // If nothing is left, the empty menu is suppressed rather than shown; otherwise FALSE lets
    // WebKit show the trimmed menu.
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

// Runs fn on the main thread; always queued, never inline.
void post_to_main(std::function<void()> fn) {
    // The function moves to the heap because the idle source outlives this call; the destroy
    // notify below deletes it after its one run.
    auto* f = new std::function<void()>(std::move(fn));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            // Removing the source after the first call means fn runs exactly once, after which
            // GLib calls the destroy notify.
            return G_SOURCE_REMOVE;
        },
        f, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// Runs fn on the main thread and waits for it (inline when already there).
template <class T>
T on_main_sync(std::function<T()> fn) {
    // On the thread that owns the default context, queuing and then waiting would block the very
    // thread that must run the task, so fn runs directly.
    if (g_main_context_is_owner(g_main_context_default())) return fn();
    // The packaged_task is shared so that the queued lambda keeps it alive; its future carries
    // fn's result, or its exception, back to the waiting thread.
    auto task = std::make_shared<std::packaged_task<T()>>(std::move(fn));
    auto fut = task->get_future();
    post_to_main([task] { (*task)(); });
    return fut.get();
}

// Sends one answer to the page; main thread only.
void return_reply(WebKitScriptMessageReply* reply, JSCContext* ctx, const std::string& text) {
    // The string's own length is passed with the bytes, so the text does not depend on a
    // terminator.
    GBytes* b = g_bytes_new(text.data(), text.size());
    JSCValue* v = jsc_value_new_string_from_bytes(ctx, b);
    // The value becomes the answer to the page's pending call; the two local references are
    // released right after.
    webkit_script_message_reply_return_value(reply, v);
    g_object_unref(v);
    g_bytes_unref(b);
}

// Where the message handler waits a moment for its answer. A command that answers at once is answered
// from the handler itself: waiting costs the main thread less than the wake-up through its event loop that
// a later answer needs. Longer commands are answered through the loop as before.
constexpr auto kInlineSpin = 100us;  // watched without sleeping
// Both limits count from the same start in on_message: the busy spin uses at most the first 100 µs
// of the 500 µs, and the rest is a condition-variable wait.
constexpr auto kInlineWait = 500us;  // in all
struct InlineAnswer {
    std::mutex mu;
    std::condition_variable cv;
    // Changed only under mu by whichever side gets there first: the responder moves 0 to 1 when it
    // answers in time, the handler moves 0 to 2 when it stops waiting, and a state that is no
    // longer 0 is never changed again.
    std::atomic<int> state{0};  // 0 waiting, 1 answered (text), 2 no longer waiting
    std::string text;
};

// Answers one script message. Any thread may answer; the reply itself is sent on the main thread.
class ReplyResponder : public Responder {
public:
    // Takes its own references on the reply and the context because the answer may come after the
    // message handler has returned; when the handler sends the answer itself, the handler drops
    // these two references.
    ReplyResponder(WebKitScriptMessageReply* reply, JSCContext* ctx, std::shared_ptr<InlineAnswer> waiter)
        : reply_(webkit_script_message_reply_ref(reply)), ctx_(JSC_CONTEXT(g_object_ref(ctx))),
          waiter_(std::move(waiter)) {}
    // A responder that is dropped without an answer still rejects the page's call with an error
    // text.
    ~ReplyResponder() override {
        if (!done_.load()) send('e', "the command ended without an answer");
    }
    // resolve and reject differ only in the one-letter prefix; for example, resolve("{\"ok\":1}")
    // sends "r{\"ok\":1}" and reject("bad") sends "ebad".
    void resolve(std::string json_text) override { send('r', std::move(json_text)); }
    void reject(std::string error_text) override { send('e', std::move(error_text)); }

private:
    struct Job {
        WebKitScriptMessageReply* reply;
        JSCContext* ctx;
        std::string text;
    };
    void send(char kind, std::string text) {
        // exchange lets the first of resolve, reject and the destructor win, and every later call
        // returns without sending anything.
        if (done_.exchange(true)) return;
        std::string answer = std::string(1, kind) + text;
        {
            std::lock_guard lock(waiter_->mu);
            // The check runs under the handler's mutex, so the handler cannot give up between this
            // check and the store; while it still waits, the text is left for it instead of being
            // queued.
            if (waiter_->state.load() == 0) {
                waiter_->text = std::move(answer);
                waiter_->state.store(1, std::memory_order_release);
                waiter_->cv.notify_one();
                return;  // the handler sends it and drops our references
            }
        }
        // The handler has stopped waiting (state 2), so the answer travels to the main thread with
        // this responder's references, and the job owns them from here on.
        auto* job = new Job{reply_, ctx_, std::move(answer)};
        // With a null context this targets the default main context: it runs at once if the
        // calling thread already owns that context, and is queued otherwise.
        g_main_context_invoke(
            nullptr,
            [](gpointer p) -> gboolean {
                auto* j = static_cast<Job*>(p);
                return_reply(j->reply, j->ctx, j->text);
                // Releases the references taken in the constructor, once the answer has been sent.
                webkit_script_message_reply_unref(j->reply);
                g_object_unref(j->ctx);
                delete j;
                return G_SOURCE_REMOVE;
            },
            job);
    }
    WebKitScriptMessageReply* reply_;
    JSCContext* ctx_;
    std::shared_ptr<InlineAnswer> waiter_;
    std::atomic<bool> done_{false};
};

class MainWindow : public Window {
public:
    // Wraps the single GTK toplevel; each action below blocks its caller until the main thread has
    // performed it, and each reports true.
    MainWindow(GtkWindow* w, std::string label) : w_(w), label_(std::move(label)) {}
    std::string label() const override { return label_; }
    bool unminimize() override {
        return on_main_sync<bool>([this] { gtk_window_deiconify(w_); return true; });
    }
    bool show() override {
        return on_main_sync<bool>([this] { gtk_widget_show(GTK_WIDGET(w_)); return true; });
    }
    bool set_always_on_top(bool on) override {
        return on_main_sync<bool>([this, on] { gtk_window_set_keep_above(w_, on); return true; });
    }
    bool set_focus() override {
        return on_main_sync<bool>([this] { gtk_window_present(w_); return true; });
    }
    void activate_application() override {
        // Presents the window using the current time rather than the time of a real input event.
        on_main_sync<bool>([this] {
            gtk_window_present_with_time(w_, GDK_CURRENT_TIME);
            return true;
        });
    }

private:
    GtkWindow* w_;
    std::string label_;
};

// Acts both as the App handed to the setup hook and as the host the bridge calls back into; queued
// main-thread work captures this, which ShellBuilder::run keeps alive by never deleting it.
class GtkShell : public App, public bridge::ShellHost {
public:
    // Members are initialised in declaration order, so ctx_ and opts_ are already filled when
    // updater_ and bridge_ read them; the plugin list becomes a set, so duplicate names collapse
    // into one.
    GtkShell(config::AppContext ctx, ShellOptions opts, std::vector<std::string> plugins,
             std::function<void(App&)> setup, CommandHandler invoke, CommandRoutes routes)
        : ctx_(std::move(ctx)),
          opts_(std::move(opts)),
          setup_(std::move(setup)),
          invoke_(std::move(invoke)),
          routes_(std::move(routes)),
          updater_(ctx_.config.plugins.updater, ctx_.package.version),
          bridge_(ctx_, std::set<std::string>(plugins.begin(), plugins.end()), opts_.automation, *this, *this) {}

    int run();

    // App
    void deliver_event(const std::string& name, const std::string& payload_json) override {
        // Queued because view_ and the page are touched on the main thread only; the check runs at
        // delivery time, so an event queued before the window closes is dropped once view_ is
        // null.
        post_to_main([this, name, payload_json] {
            // An event with no listener on the current page never calls into the page at all.
            if (!view_ || !bridge_.has_listener(name)) return;
            call_page("window.__LARKSPUR_IPC__ && window.__LARKSPUR_IPC__.dispatch(name, payload)",
                      {{"name", name}, {"payload", payload_json}});
        });
    }
    Result<std::filesystem::path> app_data_dir() const override {
        return config::app_data_dir(ctx_.config.identifier);
    }
    Window* window(std::string_view label) override {
        // Only one window exists, so any other label, or a call before build_window has created
        // it, yields null.
        return window_ && label == window_->label() ? window_.get() : nullptr;
    }
    void run_on_main(std::function<void()> fn) override { post_to_main(std::move(fn)); }
    // Written by the window's is-active notification on the main thread and read here from any
    // thread, which is why it is atomic.
    bool own_window_focused() override { return focused_.load(); }
    std::optional<std::string> evaluate_in_page(const std::string& script, std::chrono::milliseconds limit) override;

    // bridge::ShellHost
    void quit(int code) override {
        // The code is stored on the main thread before the loop quits, so run() returns it once
        // gtk_main comes back.
        post_to_main([this, code] {
            exit_code_ = code;
            gtk_main_quit();
        });
    }
    Status restart() override {
        // Builds a null-terminated argv that points into the stored argument strings; those
        // pointers stay valid because opts_ lives in this object.
        std::vector<char*> argv;
        for (auto& a : opts_.argv) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Buffered stdio output would be lost when execv replaces the process image, so all
        // streams are flushed first.
        std::fflush(nullptr);
        // On success execv never returns and the process becomes a fresh run of the same
        // executable; reaching the next line means it failed, and errno holds the reason.
        execv("/proc/self/exe", argv.data());
        return err(std::string("unable to restart the application: ") + std::strerror(errno));
    }
    Status open_outside(const std::string& url) override { return linux_shell::open_url(url); }
    Result<std::string> desktop_dir() override {
        // The XDG user folder, else ~/Desktop.
        const char* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
        // A null result becomes an error rather than an empty path.
        if (!desktop) return err("the Desktop folder is not known");
        return std::string(desktop);
    }
    void run_callback(int64_t id, std::string payload_json) override;
    Result<json::Value> check_update(const bridge::UpdateHeaders& headers) override { return updater_.check(headers); }
    Status download_and_install(int64_t rid, const std::function<void(const json::Value&)>& on_event) override {
        return updater_.download_and_install(rid, on_event);
    }

private:
    void build_window();
    void start_after_first_frame();
    void finish_start();
    void call_page(const char* body, const std::vector<std::pair<std::string, std::string>>& args);
    void on_message(JSCValue* value, WebKitScriptMessageReply* reply);
    void serve(WebKitURISchemeRequest* req);
    gboolean decide_policy(WebKitPolicyDecision* d, WebKitPolicyDecisionType type);

    // Returning TRUE stops other handlers from being invoked; the answer itself goes through the
    // reply object.
    static gboolean ipc_cb(WebKitUserContentManager*, JSCValue* v, WebKitScriptMessageReply* r, gpointer self) {
        static_cast<GtkShell*>(self)->on_message(v, r);
        return TRUE;
    }

    config::AppContext ctx_;
    ShellOptions opts_;
    std::function<void(App&)> setup_;
    CommandHandler invoke_;
    CommandRoutes routes_;
    Updater updater_;
    bridge::Bridge bridge_;

    GtkWidget* gtk_window_ = nullptr;
    // Null before build_window and again after the window is destroyed; queued main-thread work
    // checks it before touching the page.
    WebKitWebView* view_ = nullptr;
    WebKitWebContext* web_ctx_ = nullptr;
    std::unique_ptr<MainWindow> window_;
    // The content security policy passed to the asset server on every request; run sets it before
    // the first load.
    std::string served_policy_;
    bool started_ = false;  // main thread only
    // Id of the one-shot draw handler, stored so that the handler can disconnect itself.
    gulong first_draw_handler_ = 0;
    int exit_code_ = 0;     // main thread only
    std::atomic<bool> focused_{false};
};

// One evaluation's answer, shared by the caller that waits and the callback that may come after it gave up.
struct PageValue {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    std::optional<std::string> value;
    // Stores the result under the lock and then wakes every waiter; it is called once per
    // evaluation, either from the callback or at once when there is no view.
    void finish(std::optional<std::string> v) {
        {
            std::lock_guard lock(mu);
            done = true;
            value = std::move(v);
        }
        cv.notify_all();
    }
};

std::optional<std::string> GtkShell::evaluate_in_page(const std::string& script, std::chrono::milliseconds limit) {
    // Shared because the waiting caller may give up at the limit while the callback still writes
    // into the same object later.
    auto answer = std::make_shared<PageValue>();
    post_to_main([this, script, answer] {
        // With no view the evaluation finishes at once without a value, so the caller does not
        // wait out the whole limit.
        if (!view_) return answer->finish(std::nullopt);
        // Its own world: the page's scripts cannot see or change what it does.
        webkit_web_view_evaluate_javascript(
            view_, script.c_str(), gssize(script.size()), "larkspur-native", nullptr, nullptr,
            [](GObject* view, GAsyncResult* result, gpointer p) {
                // The heap-held shared_ptr is taken back into a unique_ptr so that it is freed on
                // every path out of the callback.
                std::unique_ptr<std::shared_ptr<PageValue>> held(static_cast<std::shared_ptr<PageValue>*>(p));
                std::optional<std::string> text;
                // An evaluation error yields no value, just like a result that is not a string;
                // only a JavaScript string becomes text.
                if (JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
                    if (jsc_value_is_string(v)) {
                        char* raw = jsc_value_to_string(v);
                        if (raw) text = raw;
                        g_free(raw);
                    }
                    g_object_unref(v);
                }
                (*held)->finish(std::move(text));
            },
            new std::shared_ptr<PageValue>(answer));
    });
    std::unique_lock lock(answer->mu);
    // Timing out returns no value, while the queued evaluation still runs and later finishes an
    // object nobody reads. For example, with a 200 ms limit and a script that takes 300 ms, the
    // caller gets nullopt at 200 ms.
    if (!answer->cv.wait_for(lock, limit, [&] { return answer->done; })) return std::nullopt;
    return answer->value;
}

void GtkShell::call_page(const char* body, const std::vector<std::pair<std::string, std::string>>& args) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
    // Every argument goes in as a string in an a{sv} dictionary and becomes a variable of that
    // name inside body, so numbers must be converted in the script, as Number(id) does.
    for (const auto& [k, v] : args) g_variant_builder_add(&b, "{sv}", k.c_str(), g_variant_new_string(v.c_str()));
    // The floating variant is consumed by the call; with no cancellable and no callback, neither
    // the script's result nor its error is collected.
    webkit_web_view_call_async_javascript_function(view_, body, -1, g_variant_builder_end(&b), nullptr, nullptr,
                                                   nullptr, nullptr, nullptr);
}

void GtkShell::run_callback(int64_t id, std::string text) {
    post_to_main([this, id, text = std::move(text)] {
        if (!view_) return;
        call_page("window.__LARKSPUR_IPC__ && window.__LARKSPUR_IPC__.runCallback(Number(id), payload)",
                  {{"id", std::to_string(id)}, {"payload", text}});
    });
}

void GtkShell::serve(WebKitURISchemeRequest* req) {
    const char* uri = webkit_uri_scheme_request_get_uri(req);
    const char* path = webkit_uri_scheme_request_get_path(req);
    config::AssetResponse r;
    // Only URIs that start with the app page prefix are served from the assets; any other URI of
    // the scheme, or one without a path, gets a plain-text 404.
    if (uri && std::string(uri).rfind(app_page_prefix(), 0) == 0 && path) {
        r = ctx_.assets.serve(path, served_policy_);
    } else {
        r.status = 404;
        r.mime = "text/plain; charset=utf-8";
        r.body = "not found";
    }
    // The body moves to the heap and the GBytes owns it through the free function, so the stream
    // can keep reading after this function returns without the body being copied.
    auto* body = new std::string(std::move(r.body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    // The exact length comes from the bytes, so WebKit knows the content length up front.
    WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(resp, guint(r.status), r.status == 200 ? "OK" : "Not Found");
    webkit_uri_scheme_response_set_content_type(resp, r.mime.c_str());
    // The content type is set on WebKit's response and again in the HTTP headers, which also carry
    // the CSP whenever the asset server returns one.
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(h, "Content-Type", r.mime.c_str());
    if (r.csp) soup_message_headers_append(h, "Content-Security-Policy", r.csp->c_str());
    webkit_uri_scheme_response_set_http_headers(resp, h);
    webkit_uri_scheme_request_finish_with_response(req, resp);
    g_object_unref(resp);
    g_object_unref(stream);
    // Only the local references are released here; the response and the stream hold their own.
    g_bytes_unref(bytes);
}

// Any WebKit navigation type not listed here, such as WEBKIT_NAVIGATION_TYPE_OTHER, becomes Other.
bridge::NavigationKind navigation_kind(WebKitNavigationType t) {
    switch (t) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return bridge::NavigationKind::LinkClicked;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return bridge::NavigationKind::FormSubmitted;
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return bridge::NavigationKind::BackForward;
        case WEBKIT_NAVIGATION_TYPE_RELOAD: return bridge::NavigationKind::Reload;
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return bridge::NavigationKind::FormResubmitted;
        default: return bridge::NavigationKind::Other;
    }
}

gboolean GtkShell::decide_policy(WebKitPolicyDecision* d, WebKitPolicyDecisionType type) {
    // Response decisions get WebKit's default handling, because returning FALSE lets the other
    // handlers run.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* nd = WEBKIT_NAVIGATION_POLICY_DECISION(d);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nd);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    bridge::Navigation nav;
    // A request without a URI is judged with an empty string.
    nav.uri = webkit_uri_request_get_uri(request) ? webkit_uri_request_get_uri(request) : "";
    nav.kind = navigation_kind(webkit_navigation_action_get_navigation_type(action));
    nav.user_gesture = webkit_navigation_action_is_user_gesture(action);
    // New-window actions are judged like navigations but carry this flag, so the bridge can tell
    // them apart.
    nav.new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    // A load the UI process starts (ours, or the driver's through its automation session) is the view's
    // active address from the moment it is requested; a page's own navigation becomes it only once it
    // has been allowed.
    const char* active = webkit_web_view_get_uri(view_);
    // For example, if the view was asked to load A and this non-redirect action targets A,
    // host_started is true; a link click to B while A is showing compares unequal and counts as
    // the page's own navigation, and a redirect never counts.
    nav.host_started = !webkit_navigation_action_is_redirect(action) && active && nav.uri == active;
    switch (bridge_.judge_navigation(nav)) {
        case bridge::NavigationVerdict::Load:
            webkit_policy_decision_use(d);
            break;
        case bridge::NavigationVerdict::OpenOutside:
            webkit_policy_decision_ignore(d);
            // The decision is answered at once, while opening the URI runs on the blocking pool
            // because it may block; its status is discarded.
            BlockingPool::shared().submit([this, uri = nav.uri] { (void)open_outside(uri); });
            break;
        case bridge::NavigationVerdict::Refuse:
            webkit_policy_decision_ignore(d);
            break;
    }
    // TRUE tells WebKit that this handler has made the decision itself.
    return TRUE;
}

void GtkShell::on_message(JSCValue* value, WebKitScriptMessageReply* reply) {
    // Each message gets one InlineAnswer, shared with its responder so that either side can reach
    // it whichever finishes first.
    auto waiter = std::make_shared<InlineAnswer>();
    JSCContext* ctx = jsc_value_get_context(value);
    auto responder = std::make_shared<ReplyResponder>(reply, ctx, waiter);
    std::optional<std::string> text;
    // A message that is not a string reaches the bridge as no text at all, and a null conversion
    // result reaches it as an empty text.
    if (jsc_value_is_string(value)) {
        char* raw = jsc_value_to_string(value);
        text = raw ? raw : "";
        g_free(raw);
    }
    const char* page = webkit_web_view_get_uri(view_);
    // The bridge may answer inside receive, from another thread, or much later; the waiter below
    // and the responder handle each of these cases.
    bridge_.receive(text, page ? page : "", std::move(responder));

    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    // Busy-waits for at most 100 µs, reading with acquire so that a state of 1 also makes the
    // responder's text visible.
    while (waiter->state.load(std::memory_order_acquire) == 0 && clock::now() - start < kInlineSpin) {
    }
    std::unique_lock lock(waiter->mu);
    // Then sleeps until 500 µs after start in total, or until the state leaves 0, whichever comes
    // first.
    waiter->cv.wait_until(lock, start + kInlineWait, [&] { return waiter->state.load() != 0; });
    // The mutex is still held here, so no responder can be between its check and its store;
    // setting 2 sends every later answer through the main loop.
    if (waiter->state.load() == 0) {
        waiter->state.store(2);  // answered later through the event loop
        return;
    }
    // The answer is returned while WebKit is still inside this message callback, which saves a
    // trip through the event loop.
    return_reply(reply, ctx, waiter->text);
    // These two unrefs release the references ReplyResponder took in its constructor, which it
    // left behind with the text instead of releasing them itself.
    webkit_script_message_reply_unref(reply);  // the responder's references
    g_object_unref(ctx);
}

void GtkShell::build_window() {
    // Requires at least one window in the configuration; only the first one is built.
    const config::MainWindowConfig& wc = ctx_.config.windows.front();

    auto data = config::app_data_dir(ctx_.config.identifier);
    auto cache = config::app_cache_dir(ctx_.config.identifier);
    // When the data or cache directory is unknown, an empty string is passed in place of that
    // path.
    web_ctx_ = linux_shell::new_web_context(data ? (*data / "webview").string() : std::string(),
                                            cache ? (*cache / "webview").string() : std::string());
    // Every request to the app scheme is handled by serve on this object; there is no destroy
    // notify because the shell is never freed.
    webkit_web_context_register_uri_scheme(
        web_ctx_, config::kAppScheme,
        [](WebKitURISchemeRequest* req, gpointer self) { static_cast<GtkShell*>(self)->serve(req); }, this, nullptr);
    WebKitSecurityManager* sec = webkit_web_context_get_security_manager(web_ctx_);
    // The scheme is treated like https for mixed-content checks, and it may be the target of CORS
    // requests.
    webkit_security_manager_register_uri_scheme_as_secure(sec, config::kAppScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, config::kAppScheme);

    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    // The signal detail limits this handler to messages sent to the handler named larkspur; it is
    // connected before that handler is registered below.
    g_signal_connect(ucm, "script-message-with-reply-received::larkspur", G_CALLBACK(ipc_cb), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, config::kIpcHandlerName, nullptr);
    // Injected scripts run only on pages matching these patterns: every page under the app prefix,
    // plus the local dev server in dev builds.
    std::string own = app_page_prefix() + "*";
    std::vector<const char*> allow = {own.c_str()};
#if LARKSPUR_DEV_URL
    allow.push_back("http://localhost:3000/*");
#endif
    // The null entry terminates the list, as WebKit expects; the first entry points into own, so
    // own must stay alive while allow is used.
    allow.push_back(nullptr);
    // The bridge has sealed the transport among these.
    for (const auto& s : ctx_.injected_scripts) {
        // Each script goes into the top frame at document start, so it runs before any of the
        // page's own scripts.
        WebKitUserScript* us = webkit_user_script_new(s.source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(),
                                                      nullptr);
        webkit_user_content_manager_add_script(ucm, us);
        webkit_user_script_unref(us);
    }

    if (opts_.automation) {
        // The page's first bridge call, for the start-up benchmark, should the page itself make none early.
        WebKitUserScript* ready = webkit_user_script_new(
            "document.addEventListener('DOMContentLoaded', function () { if (window.__LARKSPUR_IPC__) "
            "window.__LARKSPUR_IPC__.invoke('plugin:automation|ready').catch(function () {}); });",
            WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(), nullptr);
        webkit_user_content_manager_add_script(ucm, ready);
        webkit_user_script_unref(ready);
        // A negative delay means there is no override, and no script is added.
        if (opts_.update_check_delay_ms >= 0) {
            // The test override of the update check's delay, read by the page as it starts.
            const std::string source = "window.__LARKSPUR_AUTOMATION__ = Object.freeze({ updateCheckDelayMs: " +
                                       std::to_string(opts_.update_check_delay_ms) + " });";
            WebKitUserScript* delay = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(),
                                                             nullptr);
            webkit_user_content_manager_add_script(ucm, delay);
            webkit_user_script_unref(delay);
        }
        // Lets an automation driver start a session; the application info set below is what the
        // session reports about this application.
        webkit_web_context_set_automation_allowed(web_ctx_, TRUE);
        g_signal_connect(web_ctx_, "automation-started",
                         G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                             WebKitApplicationInfo* info = webkit_application_info_new();
                             webkit_application_info_set_name(info, "Larkspur Automation");
                             webkit_application_info_set_version(info, 0, 1, 0);
                             webkit_automation_session_set_application_info(session, info);
                             webkit_application_info_unref(info);
                             // A driver's request for a new view is answered with the existing
                             // view, so the driver controls the application's own page.
                             g_signal_connect(session, "create-web-view",
                                              G_CALLBACK(+[](WebKitAutomationSession*, gpointer s) -> WebKitWebView* {
                                                  return static_cast<GtkShell*>(s)->view_;
                                              }),
                                              self);
                         }),
                         this);
    }

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_ctx_, "user-content-manager", ucm,
                                         "is-controlled-by-automation", opts_.automation ? TRUE : FALSE, nullptr));
    // The view keeps its own reference to the content manager, so the local one is dropped.
    g_object_unref(ucm);
    linux_shell::apply_web_view_settings(view_);

    g_signal_connect(view_, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType t,
                                    gpointer self) -> gboolean { return static_cast<GtkShell*>(self)->decide_policy(d, t); }),
                     this);
    // Returning null from create refuses every request to open another web view.
    g_signal_connect(view_, "create",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
                     nullptr);
    // The bridge is told on COMMITTED, when the new document has replaced the old one.
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent ev, gpointer self) {
                         // A new page starts with no listeners.
                         if (ev == WEBKIT_LOAD_COMMITTED) static_cast<GtkShell*>(self)->bridge_.page_committed();
                     }),
                     this);

    g_signal_connect(view_, "context-menu", G_CALLBACK(only_editing_menu), nullptr);

    gtk_window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(gtk_window_), wc.title.c_str());
    if (wc.hidden_title) linux_shell::hide_title_text(gtk_window_);
    gtk_window_set_default_size(GTK_WINDOW(gtk_window_), wc.width, wc.height);
    // Reads default_window_icon directly as 8-bit RGBA with a row stride of kIconSize*4 and no
    // free function, so that buffer must hold kIconSize*kIconSize*4 bytes and must outlive the
    // pixbuf; it lives in ctx_ for as long as the shell.
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(ctx_.default_window_icon.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               config::kIconSize, config::kIconSize, config::kIconSize * 4, nullptr,
                                               nullptr);
    gtk_window_set_icon(GTK_WINDOW(gtk_window_), icon);
    g_object_unref(icon);
    gtk_container_add(GTK_CONTAINER(gtk_window_), GTK_WIDGET(view_));
    g_signal_connect(gtk_window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         auto* s = static_cast<GtkShell*>(self);
                         // Clearing view_ first makes queued events and callbacks skip the
                         // destroyed page.
                         s->view_ = nullptr;
                         gtk_main_quit();
                     }),
                     this);
    g_signal_connect(gtk_window_, "notify::is-active", G_CALLBACK(+[](GObject* w, GParamSpec*, gpointer self) {
                         static_cast<GtkShell*>(self)->focused_ = gtk_window_is_active(GTK_WINDOW(w));
                     }),
                     this);
    // A page's request to close destroys the toplevel, and its destroy handler then quits the main
    // loop.
    g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer w) { gtk_widget_destroy(GTK_WIDGET(w)); }),
                     gtk_window_);
    // Holds pointer events back until the keys already sent to the page have passed through, so a
    // click cannot overtake typing.
    linux_shell::keep_pointer_behind_keys(GTK_WINDOW(gtk_window_), view_);
    // Created last, once the toplevel exists; window() returns null until this point.
    window_ = std::make_unique<MainWindow>(GTK_WINDOW(gtk_window_), wc.label);
}

int GtkShell::run() {
    // Set before the first load so that every served response carries the configured policy.
    served_policy_ = ctx_.config.csp;
    // The web view environment is prepared before gtk_init and before any web process starts.
    linux_shell::prepare_web_view_environment();
    gtk_init(nullptr, nullptr);
    g_set_prgname("larkspur-automation");
    // The window class names the application, so asking which application is in front answers its name.
    gdk_set_program_class(ctx_.package.name.c_str());
    build_window();
    // The web process starts with the first load; it comes up while the window maps and setup runs.
#if LARKSPUR_DEV_URL
    webkit_web_view_load_uri(view_, ctx_.config.dev_url.text().c_str());
#else
    // The start page is the app prefix followed by the first window's url.
    webkit_web_view_load_uri(view_, (app_page_prefix() + ctx_.config.windows.front().url).c_str());
#endif
    gtk_widget_show_all(gtk_window_);
    start_after_first_frame();
    // Blocks until gtk_main_quit is called, either from quit() or from the window's destroy
    // handler; exit_code_ stays 0 unless quit has set it.
    gtk_main();
    return exit_code_;
}

// The setup hook (hotkeys, the recorder's tap, the background threads) runs once the window has painted
// its first frame, so that none of it holds that frame back; should the window not paint, it runs all the
// same after a while.
constexpr guint kSetupAtLatestMs = 1000;

void GtkShell::start_after_first_frame() {
    // One function serves both the draw path and the timeout, and returning REMOVE means each
    // source fires at most once.
    static const GSourceFunc finish = [](gpointer self) -> gboolean {
        static_cast<GtkShell*>(self)->finish_start();
        return G_SOURCE_REMOVE;
    };
    first_draw_handler_ = g_signal_connect_after(
        gtk_window_, "draw", G_CALLBACK(+[](GtkWidget* w, cairo_t*, gpointer self) -> gboolean {
            auto* shell = static_cast<GtkShell*>(self);
            // The handler disconnects itself on the first draw, so later frames do not reach it.
            g_signal_handler_disconnect(w, shell->first_draw_handler_);
            g_idle_add(finish, self);  // once the frame in progress is done
            return FALSE;
        }),
        this);
    // Whichever comes first, the first frame or this one-second timeout, runs finish_start, and
    // the later one finds started_ already set. For example, if the first frame lands at 150 ms,
    // start-up runs then and the 1000 ms timeout does nothing.
    g_timeout_add(kSetupAtLatestMs, finish, this);
}

void GtkShell::finish_start() {
    // started_ makes the body run only once, even though two sources call finish_start.
    if (started_) return;
    started_ = true;
    // The setup hook runs before the bridge starts, so whatever it sets up is in place before any
    // queued page call is handled.
    if (setup_) setup_(*this);
    // Calls that arrive before this point wait in the queue.
    bridge_.start(invoke_, routes_);
}

}  // namespace

int ShellBuilder::run(config::AppContext context, ShellOptions options) {
    // The shell lives until the process ends: background threads hold it.
    auto* shell = new GtkShell(std::move(context), std::move(options), plugins_, setup_, invoke_, routes_);
    // Blocks in the GTK main loop and then returns the exit code; the shell object is never freed.
    return shell->run();
}

}  // namespace larkspur::platform
