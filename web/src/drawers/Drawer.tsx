import { useRef, type ReactNode } from "react";
import { useModalFocus } from "./useModalFocus";

// A side drawer over a backdrop; a press on the backdrop or Escape asks to close, the panel itself keeps its presses.
export function Drawer({ title, onDismiss, children }: { title: string; onDismiss: () => void; children: ReactNode }) {
  const panel = useRef<HTMLElement>(null);
  useModalFocus(panel, onDismiss);
  return (
    <div className="drawers-backdrop" onClick={onDismiss}>
      <section
        className="drawers-panel"
        role="dialog"
        aria-modal="true"
        aria-label={title}
        tabIndex={-1}
        ref={panel}
        onClick={(event) => event.stopPropagation()}
      >
        <h2 className="drawers-title">{title}</h2>
        {children}
      </section>
    </div>
  );
}
