// The page script web_click hands to the browser: find the element, bring it into view, focus and click it.

/**
 * The selector as a double-quoted JavaScript literal: backslashes doubled, then quotes escaped, and the
 * line breaks a JavaScript string may not hold written as escapes, so the page gets the selector exactly.
 */
export function selectorLiteral(selector: string): string {
  const escaped = selector
    .replace(/\\/g, '\\\\')
    .replace(/"/g, '\\"')
    .replace(/\n/g, '\\n')
    .replace(/\r/g, '\\r')
    .replace(/\u2028/g, '\\u2028')
    .replace(/\u2029/g, '\\u2029');
  return `"${escaped}"`;
}

export function buildClickScript(selector: string): string {
  return (
    `(function(){var el=document.querySelector(${selectorLiteral(selector)});` +
    `if(!el)return "NOT_FOUND";` +
    `el.scrollIntoView({block:"center",inline:"center"});` +
    `if(typeof el.focus==="function")el.focus();` +
    // An SVG element has no click(); a dispatched click reaches its listeners the same way.
    `if(typeof el.click==="function")el.click();else el.dispatchEvent(new MouseEvent("click",{bubbles:true,cancelable:true,view:window}));` +
    `return "OK";})()`
  );
}
