const NOT_TYPED = new Set(["button", "submit", "reset", "checkbox", "radio", "range", "color", "file", "image"]);

// True when a key pressed here goes into the element as text (or a choice), so a window key must not act.
export function takesTyping(element: Element | null): boolean {
  if (element === null) return false;
  if (element instanceof HTMLInputElement) return !NOT_TYPED.has(element.type);
  if (element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement) return true;
  return element instanceof HTMLElement && element.isContentEditable;
}

export function isPaletteKey(event: KeyboardEvent): boolean {
  return (event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === "k";
}

export const SEARCH_ID = "archive-search";
export const TAG_INPUT_ID = "asset-tag-input";

// The element a plain window key moves the focus to: "/" the search, "t" the tag input; null when none.
export function windowKeyTarget(event: KeyboardEvent): string | null {
  if (event.ctrlKey || event.metaKey || event.altKey) return null;
  if (takesTyping(document.activeElement)) return null;
  // A modal dialog keeps the focus until it closes.
  if (document.activeElement?.closest('[aria-modal="true"]')) return null;
  if (event.key === "/") return SEARCH_ID;
  if (event.key === "t" || event.key === "T") return TAG_INPUT_ID;
  return null;
}
