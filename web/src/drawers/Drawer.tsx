import type { ReactNode } from "react";

// A side drawer over a backdrop; a press on the backdrop asks to close, the panel itself keeps its presses.
export function Drawer({ title, onBackdrop, children }: { title: string; onBackdrop: () => void; children: ReactNode }) {
  return (
    <div className="drawers-backdrop" onClick={onBackdrop}>
      <section
        className="drawers-panel"
        role="dialog"
        aria-modal="true"
        aria-label={title}
        onClick={(event) => event.stopPropagation()}
      >
        <h2 className="drawers-title">{title}</h2>
        {children}
      </section>
    </div>
  );
}
