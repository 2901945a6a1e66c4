// The page script web_click hands to the browser: find the element, bring it into view, focus and click it.

/** The selector as a double-quoted JavaScript literal: backslashes doubled, then quotes escaped. */
export function selectorLiteral(selector: string): string {
  return `"${selector.replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"`;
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
