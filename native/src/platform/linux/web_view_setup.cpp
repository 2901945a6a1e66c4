/*
 * Builds WebKitGTK contexts and per-view settings. new_web_context keeps website data on disk only
 * when both directories are given and uses an ephemeral store otherwise.
 * prepare_web_view_environment does nothing here.
 */
#include "platform/linux/web_view_setup.h"

namespace larkspur::platform::linux_shell {

void prepare_web_view_environment() {}

WebKitWebContext* new_web_context(const std::string& data_dir, const std::string& cache_dir) {
    WebKitWebsiteDataManager* mgr =
        data_dir.empty() || cache_dir.empty()
            ? webkit_website_data_manager_new_ephemeral()
            : webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                              cache_dir.c_str(), nullptr);
    WebKitWebContext* ctx = webkit_web_context_new_with_website_data_manager(mgr);
    // Drops the reference from the _new call; the context holds the manager, and the caller owns
    // the returned context.
    g_object_unref(mgr);
    return ctx;
}

void apply_web_view_settings(WebKitWebView* view) {
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
}

}  // namespace larkspur::platform::linux_shell
