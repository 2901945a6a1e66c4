// Entry point: the shell with its plug-ins, the setup hook and the dispatcher; the application context built on
// a thread of its own; then the window's event loop until the process ends.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "app/setup.h"
#include "commands/mod.h"
#include "commands/web/local_bridge.h"
#include "config/app_config.h"
#include "config/google_endpoints.h"
#include "config/update_source.h"
#include "platform/linux/backends.h"
#include "platform/linux/stand_ins.h"
#include "platform/shell.h"
#include "support/context_thread.h"

int main(int argc, char** argv) {
    // A write to a closed pipe or socket must not end the application.
    signal(SIGPIPE, SIG_IGN);
    // Before any thread starts: the environment is not safe to change afterwards.
    larkspur::platform::linux_desktop::add_stand_ins_to_path();
    larkspur::platform::linux_desktop::install_backends();

    // Never destroyed: background threads hold it until the process ends, as they hold the shell.
    auto* parts = new larkspur::AppParts();
    larkspur::platform::ShellBuilder builder;
    builder.plugin("shell").plugin("global-shortcut").plugin("updater").plugin("process");
    builder.setup([parts](larkspur::platform::App& app) { larkspur::setup_app(app, *parts); });
    builder.invoke_handler([parts](larkspur::Call call) { return larkspur::handle_invoke(std::move(call), parts->services); },
                           [](std::string_view name) { return larkspur::route_of(name); });

    larkspur::platform::ShellOptions options;
    for (int i = 0; i < argc; ++i) {
        options.argv.emplace_back(argv[i]);
        if (i > 0 && std::string(argv[i]) == "--automation") options.automation = true;
    }
    std::string bridge_line =
        larkspur::apply_local_bridge_port_override(options.automation, std::getenv(larkspur::kLocalBridgePortEnv));
    if (!bridge_line.empty()) std::fprintf(stderr, "%s\n", bridge_line.c_str());
    std::string delay_line = larkspur::config::apply_update_check_delay_override(
        options.update_check_delay_ms, options.automation, std::getenv(larkspur::config::kUpdateCheckDelayEnv));
    if (!delay_line.empty()) std::fprintf(stderr, "%s\n", delay_line.c_str());

    larkspur::config::AssetStore store = larkspur::config::embedded_asset_store();
    std::optional<larkspur::config::AppContext> context;
    larkspur::run_on_thread_with_stack(larkspur::kContextThreadStack, [&] {
        try {
            context = larkspur::config::build_app_context(std::move(store));
            std::string line = larkspur::config::apply_update_override(
                context->config.plugins.updater, options.automation,
                std::getenv(larkspur::config::kUpdateEndpointEnv), std::getenv(larkspur::config::kUpdatePubkeyEnv));
            if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
            larkspur::config::GoogleEndpoints google = larkspur::config::google_endpoints();
            line = larkspur::config::apply_google_endpoints_override(
                google, options.automation, std::getenv(larkspur::config::kGoogleBaseUrlEnv));
            if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
            larkspur::config::set_google_endpoints(std::move(google));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the generated application context failed during creation: %s\n", e.what());
            std::fflush(stderr);
            std::exit(101);
        }
    });

    try {
        return builder.run(std::move(*context), std::move(options));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error while running the application: %s\n", e.what());
        std::abort();
    }
}
