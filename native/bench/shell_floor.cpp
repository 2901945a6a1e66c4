// The floor of the shell benchmark: the least web-view shell on the application's WebKitGTK settings. A
// window of the same size, a page from a custom scheme, one script message handler that answers at once,
// and the page's first message posted as soon as its script runs. tests/bench/shell.bench.mjs runs it and
// the application alternately and sets the application's figures beside these.
//
// Like the application, it prints "automation: first bridge call: ready" on the page's first message when
// started with --automation, and then lets WebKitWebDriver drive its view. Its page offers
// window.__LARKSPUR__.core.invoke(name) as a bare message with reply (no envelope, no answer to decode), so
// that the benchmark's round trips run the same script on both.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/linux_shell/web_view_setup.h"

namespace {

constexpr const char* kPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Shell floor</title></head>
<body><script>
(function () {
  var mh = window.webkit.messageHandlers.floor;
  window.__LARKSPUR__ = { core: { invoke: function (cmd) { return mh.postMessage(cmd); } } };
  mh.postMessage('ready');
})();
</script></body></html>
)HTML";

bool automation = false;
bool first_seen = false;
WebKitWebView* view = nullptr;

void serve(WebKitURISchemeRequest* req, gpointer) {
    GInputStream* stream = g_memory_input_stream_new_from_data(kPage, gssize(std::strlen(kPage)), nullptr);
    webkit_uri_scheme_request_finish(req, stream, gint64(std::strlen(kPage)), "text/html; charset=utf-8");
    g_object_unref(stream);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
    if (automation && !first_seen) {
        first_seen = true;
        std::fprintf(stderr, "automation: first bridge call: ready\n");
        std::fflush(stderr);
    }
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "r null");
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

WebKitWebView* hand_view(WebKitAutomationSession*, gpointer) { return view; }

void on_automation(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Larkspur Shell Floor");
    webkit_application_info_set_version(info, 0, 1, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(hand_view), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--automation") == 0) automation = true;
    larkspur::platform::linux_shell::prepare_web_view_environment();
    gtk_init(nullptr, nullptr);
    g_set_prgname("larkspur-shell-floor");

    std::string base = std::string(g_get_user_data_dir()) + "/larkspur-shell-floor/webview";
    std::string cache = std::string(g_get_user_cache_dir()) + "/larkspur-shell-floor/webview";
    WebKitWebContext* ctx = larkspur::platform::linux_shell::new_web_context(base, cache);
    webkit_web_context_register_uri_scheme(ctx, "floor", serve, nullptr, nullptr);
    WebKitSecurityManager* sec = webkit_web_context_get_security_manager(ctx);
    webkit_security_manager_register_uri_scheme_as_secure(sec, "floor");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, "floor");

    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    g_signal_connect(ucm, "script-message-with-reply-received::floor", G_CALLBACK(on_message), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "floor", nullptr);
    if (automation) {
        webkit_web_context_set_automation_allowed(ctx, TRUE);
        g_signal_connect(ctx, "automation-started", G_CALLBACK(on_automation), nullptr);
    }
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "user-content-manager", ucm,
                                        "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
    g_object_unref(ucm);
    larkspur::platform::linux_shell::apply_web_view_settings(view);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Larkspur Shell Floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 1380, 880);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
    webkit_web_view_load_uri(view, "floor://localhost/index.html");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
