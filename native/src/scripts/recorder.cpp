/*
 * Holds the scripts the recorder runs. The two System Events scripts report on the focused UI
 * element of the frontmost process. Each step in them is guarded by a try block, so a missing
 * attribute leaves an empty value instead of an error. tab_query_script builds a front-tab query
 * for a known browser, and page_probe_wrapper embeds the page probe in that browser's
 * run-JavaScript statement. Inside the page, the probe builds a CSS path: the element's id when it
 * has one, else up to five ancestors, each as its tag plus its first two classes, joined by " > ".
 * Its text is the first non-empty of innerText, textContent, aria-label and value, trimmed to 80,
 * and is skipped for password inputs and credential autocomplete tokens.
 */
#include "scripts/recorder.h"

#include "scripts/escape.h"
#include "scripts/page.h"
#include "text/unicode.h"

namespace larkspur::recorder {

// The title falls back from title to description, then to value. The value is read only when
// neither the subrole AXSecureTextField nor a role description containing "secure" marks the field
// as secure. The reply is role, TAB, title.
const std::string kFocusedElementScript = R"(tell application "System Events"
	try
		set frontProc to first application process whose frontmost is true
		set el to value of attribute "AXFocusedUIElement" of frontProc
		set r to ""
		try
			set v to role of el
			if v is not missing value then set r to v as text
		end try
		set t to ""
		try
			set v to title of el
			if v is not missing value then set t to v as text
		end try
		if t is "" then
			try
				set v to description of el
				if v is not missing value then set t to v as text
			end try
		end if
		if t is "" then
			set isSecure to false
			try
				if (subrole of el as text) is "AXSecureTextField" then set isSecure to true
			end try
			try
				if (role description of el as text) contains "secure" then set isSecure to true
			end try
			if not isSecure then
				try
					set v to value of el
					if v is not missing value then set t to v as text
				end try
			end if
		end if
		return r & tab & t
	on error
		return ""
	end try
end tell)";

// This test differs from the one in kFocusedElementScript: it checks for the role "secure text
// field" or a role description containing "secure". Any error answers "no".
const std::string kSecureFieldScript = R"(tell application "System Events"
	try
		set frontProc to first application process whose frontmost is true
		set el to value of attribute "AXFocusedUIElement" of frontProc
		set r to ""
		try
			set r to role of el as text
		end try
		set d to ""
		try
			set d to role description of el as text
		end try
		if r is "secure text field" or d contains "secure" then return "yes"
		return "no"
	on error
		return "no"
	end try
end tell)";

// The name is compared exactly, case included, and is written into the script as it stands; only
// the three fixed names get this far. Safari names its tab and title properties "current tab" and
// "name", while Chrome and Arc use "active tab" and "title".
std::optional<std::string> tab_query_script(const std::string& browser) {
    std::string tab, title;
    if (browser == "Safari") tab = "current tab", title = "name";
    else if (browser == "Google Chrome" || browser == "Arc") tab = "active tab", title = "title";
    else return std::nullopt;
    return "tell application \"" + browser + "\"\n" +
           "\tif (count of windows) is 0 then return \"\"\n" +
           "\tset t to " + tab + " of front window\n" +
           "\treturn (URL of t) & tab & (" + title + " of t)\n" +
           "end tell";
}

// Credential fields: their text is the secret itself.
const std::string kPageProbeScript =
    "(function(){"
    "var el=document.activeElement||document.body;"
    "var isEl=!!el&&el.nodeType===1;"
    "var esc=function(s){return (window.CSS&&CSS.escape)?CSS.escape(s):String(s);};"
    "var selector='';"
    "if(isEl){"
    "if(el.id){selector='#'+esc(el.id);}"
    "else{var parts=[];var n=el;"
    "for(var i=0;i<5&&n&&n.nodeType===1;i++){"
    "var p=n.tagName.toLowerCase();"
    "var cls=n.classList?Array.prototype.slice.call(n.classList,0,2):[];"
    "if(cls.length){p+='.'+cls.map(esc).join('.');}"
    "parts.unshift(p);n=n.parentElement;}"
    "selector=parts.join(' > ');}}"
    "var secret=false;"
    "if(isEl){"
    "var type=String(el.getAttribute('type')||el.type||'').toLowerCase();"
    "var ac=String(el.getAttribute('autocomplete')||'').toLowerCase();"
    "secret=type==='password'||/(^|\\s)(current-password|new-password|one-time-code|cc-number|cc-csc)(\\s|$)/.test(ac);}"
    "var text='';"
    "if(el&&!secret){"
    "var c=[el.innerText,el.textContent,isEl?el.getAttribute('aria-label'):'',el.value];"
    "for(var j=0;j<c.length;j++){if(c[j]!=null&&String(c[j])!==''){text=String(c[j]);break;}}"
    "text=text.trim().slice(0,80);}"
    "return JSON.stringify({tag:isEl?el.tagName.toLowerCase():'',text:text,selector:selector,"
    "scrollX:window.scrollX||0,scrollY:window.scrollY||0,url:location.href,secret:secret});"
    "})()";

// Safari is matched in any letter case, but Chrome and Arc only by their exact names. Arc gets
// Chrome's statement written out with its own application name and the front window.
std::optional<std::string> page_probe_wrapper(const std::string& browser) {
    // Safari and Chrome run it as the web actions run theirs; Arc takes Chrome's statements.
    if (text::to_lower(browser) == "safari") return web::wrap_page_script(web::Browser::safari, kPageProbeScript);
    if (browser == "Google Chrome") return web::wrap_page_script(web::Browser::chrome, kPageProbeScript);
    if (browser == "Arc")
        return "tell application \"Arc\"\ntell active tab of front window\nexecute javascript \"" +
               escape_string_literal(kPageProbeScript) + "\"\nend tell\nend tell";
    // Any other name, including lower-case "arc", gives none.
    return std::nullopt;
}

}  // namespace larkspur::recorder
