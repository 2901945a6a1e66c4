#include "platform/linux_shell/web_view_setup.h"

#include <glob.h>

#include <cstdlib>

namespace larkspur::platform::linux_shell {

namespace {

// A GPU's render node; without one Mesa renders GL on the CPU.
bool has_render_node() {
    glob_t g{};
    bool found = ::glob("/dev/dri/renderD*", 0, nullptr, &g) == 0 && g.gl_pathc > 0;
    globfree(&g);
    return found;
}

}  // namespace

void prepare_web_view_environment() {
    // Without a GPU the DMA-BUF renderer composites through software GL: about 100 MB more in the web
    // process and a slower start than painting without it, for no gain. A GPU keeps WebKit's default.
    if (!has_render_node()) setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

WebKitWebContext* new_web_context(const std::string& data_dir, const std::string& cache_dir) {
    WebKitWebsiteDataManager* mgr =
        data_dir.empty() || cache_dir.empty()
            ? webkit_website_data_manager_new_ephemeral()
            : webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                              cache_dir.c_str(), nullptr);
    WebKitWebContext* ctx = webkit_web_context_new_with_website_data_manager(mgr);
    g_object_unref(mgr);
    return ctx;
}

void apply_web_view_settings(WebKitWebView* view) {
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
}

}  // namespace larkspur::platform::linux_shell
