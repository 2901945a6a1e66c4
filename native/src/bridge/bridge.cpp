#include "bridge/bridge.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "support/crypto.h"

namespace larkspur::bridge {

std::string draw_seal() {
    auto bytes = crypto::random_bytes(32);
    if (!bytes) throw std::runtime_error("no random bytes for the bridge's seal: " + bytes.error());
    static const char* const hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : *bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

namespace {
std::string sealed(config::AppContext& context) {
    std::string seal = draw_seal();
    config::seal_injected_scripts(context, seal);
    return seal;
}
}  // namespace

Bridge::Bridge(config::AppContext& context, std::set<std::string> plugins, bool automation, platform::App& app,
               ShellHost& host)
    : context_(context),
      automation_(automation),
      can_open_outside_(plugins.count("shell") > 0),
      app_(app),
      gate_(context.permissions, sealed(context), context.config.windows.front().label),
      plugins_(context, std::move(plugins), automation, listeners_, app, host) {}

void Bridge::start(platform::CommandHandler handler, platform::CommandRoutes routes) {
    routes_ = std::move(routes);
    commands_.start(std::move(handler));
}

void Bridge::receive(const std::optional<std::string>& text, std::string_view page_uri,
                     std::shared_ptr<platform::Responder> r) {
    auto env = parse_envelope(text);
    if (!env) return r->reject(env.error());
    if (automation_ && !first_call_seen_.exchange(true)) {
        // For the start-up benchmark: the moment the page first reached the bridge.
        std::fprintf(stderr, "automation: first bridge call: %s\n", env->cmd.c_str());
        std::fflush(stderr);
    }
    if (auto ok = gate_.admit(*env, page_uri); !ok) return r->reject(ok.error());

    if (env->cmd.rfind("plugin:", 0) == 0) {
        if (!(automation_ && PluginTable::is_automation_command(env->cmd)))
            if (auto ok = gate_.admit_shell_command(env->cmd); !ok) return r->reject(ok.error());
        try {
            plugins_.call(env->cmd, env->args, r);
        } catch (const std::exception& e) {
            r->reject(e.what());
        }
        return;
    }
    platform::Call call;
    call.name = std::move(env->cmd);
    call.bytes_payload = env->bytes_payload;
    if (!env->bytes_payload) call.args = std::move(env->args);
    call.responder = std::move(r);
    call.app = &app_;
    const auto route = routes_ ? routes_(call.name) : platform::CommandRoute::Sequence;
    commands_.push(std::move(call), route);
}

NavigationVerdict Bridge::judge_navigation(const Navigation& nav) const {
    NavigationVerdict v = navigation_verdict(nav, automation_, can_open_outside_);
    if (automation_ && v != NavigationVerdict::Load) {
        // Lets a whole-app test see the decision instead of waiting for a load that never comes.
        std::fprintf(stderr, "automation: navigation refused: %s\n", nav.uri.c_str());
        std::fflush(stderr);
    }
    return v;
}

}  // namespace larkspur::bridge
