// Prints the AppleScript a browser command hands to osascript, so that the browser tests run the page
// scripts the core really generates.
//   page_scripts extract <browser> <kind> <selector>
//   page_scripts click <browser> <page script>
//   page_scripts dom-ready <browser name>
#include <cstdio>
#include <string>

#include "scripts/page.h"

using namespace larkspur;

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    std::string out;
    if (what == "extract" && argc == 5) {
        out = web::wrap_page_script(web::choose_browser(argv[2]), web::extract_page_script(argv[3], argv[4]));
    } else if (what == "click" && argc == 4) {
        out = web::wrap_page_script(web::choose_browser(argv[2]), argv[3]);
    } else if (what == "dom-ready" && argc == 3) {
        auto script = web::dom_ready_script(argv[2]);
        if (!script) {
            std::fprintf(stderr, "unsupported browser: %s\n", argv[2]);
            return 1;
        }
        out = *script;
    } else {
        std::fputs("usage: page_scripts extract <browser> <kind> <selector> | click <browser> <script> | dom-ready <browser>\n",
                   stderr);
        return 2;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
