import { useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router-dom";
import { useModalFocus } from "../drawers/useModalFocus";
import { isDesktop } from "../platform/bridge";
import { errorText } from "../platform/errorText";
import { pickFilesShowingFailure } from "../queue/pickFiles";
import { useWorkspace } from "../workspace/context";
import { SEARCH_ID } from "./keys";
import { selectedAsset } from "../workspace/selected";
import { filterEntries, paletteEntries, stepActive, type PaletteEntry } from "./palette";

const PROOF_SAVED = "Proof package saved.";
const SEND_PROOF_FAILED = "The proof package could not be saved.";

// Mounted only while open, so every opening starts with an empty filter on the first entry.
export function CommandPalette({ onClose }: { onClose: () => void }) {
  const workspace = useWorkspace();
  const navigate = useNavigate();
  const [filter, setFilter] = useState("");
  const [active, setActive] = useState(0);
  const dialog = useRef<HTMLDivElement>(null);
  useModalFocus(dialog, onClose);

  const entries = useMemo(
    () =>
      filterEntries(
        paletteEntries(selectedAsset(workspace), isDesktop(), {
          pickFiles: () => pickFilesShowingFailure(workspace),
          go: (to) => navigate(to),
          focusSearch: () => document.getElementById(SEARCH_ID)?.focus(),
          sendProof: (asset) =>
            void workspace.sendProof(asset.id).then(
              (saved) => saved !== null && workspace.setNotice(PROOF_SAVED),
              (failure: unknown) => workspace.setNotice(errorText(failure, SEND_PROOF_FAILED)),
            ),
        }),
        filter,
      ),
    [workspace, navigate, filter],
  );

  function run(entry: PaletteEntry | undefined) {
    if (entry === undefined || entry.disabled) return;
    onClose();
    entry.run();
  }

  // Kept in a ref so the window listener, added once, always sees the current list.
  const keys = useRef({ entries, active, run });
  keys.current = { entries, active, run };

  // Escape and Tab are the modal focus's; the list's keys are the palette's own.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const { entries: shown, active: current, run: runEntry } = keys.current;
      if (event.key === "ArrowDown") setActive(stepActive(current, 1, shown.length));
      else if (event.key === "ArrowUp") setActive(stepActive(current, -1, shown.length));
      else if (event.key === "Enter") runEntry(shown[current]);
      else return;
      event.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  return (
    <div
      className="frame-palette-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div className="frame-palette" role="dialog" aria-modal="true" aria-label="Commands" ref={dialog}>
        <input
          data-autofocus
          className="frame-palette-filter"
          aria-label="Filter commands"
          placeholder="Quorvane, jump, send proof…"
          value={filter}
          onChange={(event) => {
            setFilter(event.target.value);
            setActive(0);
          }}
        />
        {entries.length === 0 ? (
          <p className="frame-palette-empty">No matching commands.</p>
        ) : (
          <ul className="frame-palette-list" role="listbox" aria-label="Commands">
            {entries.map((entry, index) => (
              <li
                key={entry.label}
                role="option"
                aria-selected={index === active}
                aria-disabled={entry.disabled}
                className="frame-palette-entry"
                onMouseEnter={() => setActive(index)}
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => run(entry)}
              >
                <span className="frame-palette-label">{entry.label}</span>
                <span className="frame-palette-hint">{entry.hint}</span>
              </li>
            ))}
          </ul>
        )}
      </div>
    </div>
  );
}
