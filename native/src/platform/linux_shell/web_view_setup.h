#pragma once
// The WebKitGTK set-up the application shares with the bare shell of the benchmark (native/bench), so that
// the two are measured on the same settings. Plain WebKitGTK only: nothing of the application here.
#include <webkit2/webkit2.h>

#include <string>

namespace larkspur::platform::linux_shell {

// Before gtk_init: choices the web processes take from the environment. A value already set wins.
void prepare_web_view_environment();

// A web context over persistent data and cache folders, or an ephemeral one when either is empty.
WebKitWebContext* new_web_context(const std::string& data_dir, const std::string& cache_dir);

// Settings of a view made on such a context.
void apply_web_view_settings(WebKitWebView* view);

}  // namespace larkspur::platform::linux_shell
