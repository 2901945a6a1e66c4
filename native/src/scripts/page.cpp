/*
 * Builds the AppleScript and page JavaScript texts of the browser commands. Each page script is an
 * immediately invoked function whose return value is JSON text. wrap_page_script then places such
 * a script inside Safari's "do JavaScript" or Chrome's "execute javascript" statement. Outside
 * values reach a literal only through the escapers. A selector is escaped once as a JavaScript
 * literal when it goes into the page script, then a second time with the whole script as an
 * AppleScript literal. URLs, names and clipboard text need only the AppleScript escape.
 */
#include "scripts/page.h"

#include "scripts/escape.h"
#include "text/unicode.h"

namespace larkspur::web {

namespace {

// Joins the parts with line feeds, with none before the first or after the last; {"a","b"} gives
// "a\nb". Because the test is on out being empty, a leading empty part adds no break: {"", "b"}
// gives "b".
std::string lines(std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "\n") + p;
    return out;
}

// First meta element whose property, else whose name, is n; an empty content counts as none.
constexpr const char* kMeta =
    "function m(n){var a=document.getElementsByTagName('meta'),p=null,q=null,i;"
    "for(i=0;i<a.length;i++){if(!p&&a[i].getAttribute('property')===n)p=a[i];"
    "if(!q&&a[i].getAttribute('name')===n)q=a[i];}"
    "return (p&&p.getAttribute('content'))||(q&&q.getAttribute('content'))||null;}";

// The resolved address of a link, else its attribute (an SVG link's href is not a text).
constexpr const char* kHref =
    "function h(e){return typeof e.href==='string'&&e.href?e.href:(e.getAttribute('href')||'');}";

// The wrapper lets the body's `return` become the script's value and keeps its `var`s out of the
// page's globals.
std::string iife(const std::string& body) { return "(function(){" + body + "})()"; }

// The result is the first statement of the page script, so later code reads the selector as s. An
// empty selector gives s="" and selects each kind's default element.
std::string selector_var(const std::string& selector) {
    return "var s=\"" + escape_js_string_literal(selector) + "\";";
}

}  // namespace

Browser choose_browser(const std::string& name) {
    // The comparison is on the lower-cased name, so "Safari" and "SAFARI" both choose Safari.
    return text::to_lower(name) == "safari" ? Browser::safari : Browser::chrome;
}

std::string wrap_page_script(Browser browser, const std::string& page_script) {
    // The whole script is escaped as one AppleScript literal. Backslashes already in it, such as
    // the \n from escape_js_string_literal, are doubled here, and AppleScript removes that
    // doubling before the browser runs the code.
    const std::string escaped = escape_string_literal(page_script);
    if (browser == Browser::safari)
        return lines({"tell application \"Safari\"", "tell document 1", "do JavaScript \"" + escaped + "\"", "end tell",
                      "end tell"});
    return lines({"tell application \"Google Chrome\"", "tell active tab of front window",
                  "execute javascript \"" + escaped + "\"", "end tell", "end tell"});
}

std::string navigate_script(Browser browser, const std::string& url, bool new_tab) {
    const std::string u = escape_string_literal(url);
    if (browser == Browser::safari) {
        // With no window, Safari first makes a document, then adds the new tab to that front
        // window and makes it the current tab.
        if (new_tab)
            return lines({"tell application \"Safari\"", "activate", "if (count of windows) = 0 then make new document",
                          "tell front window", "set current tab to (make new tab with properties {URL:\"" + u + "\"})",
                          "end tell", "end tell"});
        // Without new_tab, a windowless Safari gets a document opened straight at the URL;
        // otherwise the current tab of the front window is redirected.
        return lines({"tell application \"Safari\"", "activate", "if (count of windows) = 0 then",
                      "make new document with properties {URL:\"" + u + "\"}", "else",
                      "set URL of current tab of front window to \"" + u + "\"", "end if", "end tell"});
    }
    // Chrome first makes a window when none exists, so "front window" always resolves in the
    // statements that follow.
    if (new_tab)
        return lines({"tell application \"Google Chrome\"", "activate", "if (count of windows) = 0 then make new window",
                      "tell front window", "make new tab with properties {URL:\"" + u + "\"}", "end tell", "end tell"});
    return lines({"tell application \"Google Chrome\"", "activate", "if (count of windows) = 0 then make new window",
                  "set URL of active tab of front window to \"" + u + "\"", "end tell"});
}

std::string extract_page_script(const std::string& kind, const std::string& selector) {
    // Each meta value is null when the tag is absent or its content is empty.
    if (kind == "og")
        return iife(std::string(kMeta) +
                    "return JSON.stringify({title:document.title,url:location.href,ogTitle:m('og:title'),"
                    "ogDescription:m('og:description'),ogImage:m('og:image'),ogUrl:m('og:url'),ogType:m('og:type'),"
                    "description:m('description')},null,2);");
    // An empty selector reads the whole body, and a selector that matches nothing reads "". The
    // text is cut to 8000 UTF-16 code units by slice.
    if (kind == "text")
        return iife(selector_var(selector) +
                    "var e=s.length?document.querySelector(s):document.body;var t=e?e.innerText:'';"
                    "return JSON.stringify({text:String(t||'').slice(0,8000)},null,2);");
    // The same as "text", but it takes outerHTML, defaults to the root element and cuts at 12000.
    if (kind == "html")
        return iife(selector_var(selector) +
                    "var e=s.length?document.querySelector(s):document.documentElement;var t=e?e.outerHTML:'';"
                    "return JSON.stringify({html:String(t||'').slice(0,12000)},null,2);");
    // Gives at most 80 entries. Each entry's text is trimmed and cut to 120, and its href comes
    // from h.
    if (kind == "links")
        return iife(selector_var(selector) + kHref +
                    "var l=document.querySelectorAll(s.length?s:'a[href]'),o=[],i;"
                    "for(i=0;i<l.length&&i<80;i++){var e=l[i];"
                    "o.push({text:String(e.innerText||e.textContent||'').trim().slice(0,120),href:h(e)});}"
                    "return JSON.stringify(o,null,2);");
    // Gives at most 60 images, each preferring currentSrc, the source the browser actually chose,
    // over src.
    if (kind == "images")
        return iife(selector_var(selector) +
                    "var l=document.querySelectorAll(s.length?s:'img'),o=[],i;"
                    "for(i=0;i<l.length&&i<60;i++){var e=l[i];o.push({alt:e.alt||'',src:e.currentSrc||e.src||''});}"
                    "return JSON.stringify(o,null,2);");
    // Any other kind, empty included, gives a summary that ignores the selector. It holds up to 30
    // links, 20 image sources and 2000 characters of body text.
    return iife(std::string(kMeta) + kHref +
                "var a=document.querySelectorAll('a[href]'),g=document.querySelectorAll('img'),L=[],I=[],i;"
                "for(i=0;i<a.length&&i<30;i++)L.push(h(a[i]));"
                "for(i=0;i<g.length&&i<20;i++)I.push(g[i].src||'');"
                "return JSON.stringify({title:document.title,url:location.href,"
                "og:{title:m('og:title'),description:m('og:description'),image:m('og:image')},links:L,images:I,"
                "textPreview:String((document.body&&document.body.innerText)||'').slice(0,2000)},null,2);");
}

// Matching is on the whole lower-cased name, not through choose_browser, so an unknown name gives
// none here instead of falling back to Chrome.
std::optional<std::string> dom_ready_script(const std::string& browser_name) {
    const std::string name = text::to_lower(browser_name);
    if (name == "chrome" || name == "google chrome")
        return lines({"tell application \"Google Chrome\"", "tell active tab of first window",
                      "execute javascript \"document.readyState\"", "end tell", "end tell"});
    if (name == "safari")
        return lines({"tell application \"Safari\"", "tell document 1", "do JavaScript \"document.readyState\"",
                      "end tell", "end tell"});
    return std::nullopt;
}

std::string clipboard_script(const std::string& text) {
    // Only the text is escaped; the rest of the statement is fixed.
    return "set the clipboard to \"" + escape_string_literal(text) + "\"";
}

}  // namespace larkspur::web
