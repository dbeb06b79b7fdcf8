import { useEffect, useRef, type RefObject } from "react";

const FOCUSABLE =
  'a[href], button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), [tabindex]:not([tabindex="-1"])';

function focusables(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(FOCUSABLE)];
}

// Where Tab goes from inside a modal dialog: round its own controls, never out to the page behind it. Null leaves
// the key to the browser.
export function trappedTabTarget(controls: readonly HTMLElement[], active: Element | null, backwards: boolean): HTMLElement | null {
  if (controls.length === 0) return null;
  const first = controls[0];
  const last = controls[controls.length - 1];
  const at = active instanceof HTMLElement ? controls.indexOf(active) : -1;
  if (at === -1) return backwards ? last : first;
  if (backwards && at === 0) return last;
  if (!backwards && at === controls.length - 1) return first;
  return null;
}

// A modal dialog takes the focus as it opens (its [data-autofocus] control, else its first), keeps Tab inside, asks
// to close on Escape, and gives the focus back to where it was when it closes, unless what closed it put the focus
// somewhere of its own.
export function useModalFocus(dialog: RefObject<HTMLElement | null>, onDismiss: () => void): void {
  const dismiss = useRef(onDismiss);
  dismiss.current = onDismiss;

  useEffect(() => {
    const container = dialog.current;
    if (container === null) return;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    (container.querySelector<HTMLElement>("[data-autofocus]") ?? focusables(container)[0] ?? container).focus();

    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        dismiss.current();
        return;
      }
      // WebKitGTK names Shift-Tab (its left tab) by its code alone.
      if (event.key !== "Tab" && event.code !== "Tab") return;
      const target = trappedTabTarget(focusables(container), document.activeElement, event.shiftKey);
      if (target === null) return;
      event.preventDefault();
      target.focus();
    };
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("keydown", onKey);
      const left = document.activeElement;
      const placed = left !== null && left !== document.body && !container.contains(left);
      if (opener !== null && opener.isConnected && !placed) opener.focus();
    };
  }, [dialog]);
}
