import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { Outlet, useLocation } from "react-router-dom";
import { Drawers } from "../drawers/Drawers";
import { CommandPalette } from "./CommandPalette";
import { Rail } from "./Rail";
import { isPaletteKey, windowKeyTarget } from "./keys";
import { INSPECTOR_OVERLINE, frameMode } from "./mode";
import { MODE_PARTS } from "./parts";
import "./frame.css";

// The rail, command bar, stage and inspector around the four Archive and studio pages; it stays mounted while
// the user moves between them.
export function AppFrame() {
  const { pathname } = useLocation();
  const mode = frameMode(pathname);
  const { CommandBar, Inspector } = MODE_PARTS[mode];
  const [paletteOpen, setPaletteOpen] = useState(false);
  const closePalette = useCallback(() => setPaletteOpen(false), []);
  const stage = useRef<HTMLDivElement>(null);
  const inspector = useRef<HTMLElement>(null);

  // The stage and inspector stay mounted from page to page: each page opens at its top, not where the last one was.
  useLayoutEffect(() => {
    for (const column of [stage.current, inspector.current]) if (column !== null) column.scrollTop = 0;
  }, [pathname]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (isPaletteKey(event)) {
        event.preventDefault();
        setPaletteOpen((open) => !open);
        return;
      }
      const target = windowKeyTarget(event);
      const element = target === null ? null : document.getElementById(target);
      if (element === null) return;
      event.preventDefault();
      element.focus();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  return (
    <div className="frame" data-mode={mode}>
      <Rail />
      <div className="frame-command-bar">
        <CommandBar />
      </div>
      <div className="frame-stage" ref={stage}>
        <Outlet />
        <Drawers />
      </div>
      <section className="frame-inspector" aria-label={INSPECTOR_OVERLINE[mode]} ref={inspector}>
        <Inspector />
      </section>
      {paletteOpen && <CommandPalette onClose={closePalette} />}
    </div>
  );
}
