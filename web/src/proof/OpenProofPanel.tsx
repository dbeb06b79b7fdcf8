import { useEffect, useRef, useState } from "react";
import { onProofUnlockProgress } from "../data/events";
import { checkProofFile, chooseProofFile, extractProofOriginal, stopProofUnlocks } from "../data/proofs";
import type { CheckRow, ProofUnlockProgress } from "../data/types";
import { errorText } from "../platform/errorText";
import { normalisePassword } from "./password";
import { unlockProgressText } from "./unlock";

// Opens a proof file with its password, checks it, and extracts the original it carries. Its state is the
// page's own: the password never leaves it. A proof may ask for a key derivation of many minutes: while one runs
// its progress shows with a Stop button, and leaving the page stops it. Each check or extraction clears what an
// earlier one said, so that a saved original's line never stands under a later failure; an edited password clears
// what the last one said too, and the original can be extracted once a check opened the proof with it. A verdict
// belongs to the proof and password it was made with: a check that ends after either was changed shows nothing.
export function OpenProofPanel({ onCheck }: { onCheck: () => void }) {
  const [path, setPath] = useState<string | null>(null);
  const [password, setPassword] = useState("");
  const [rows, setRows] = useState<CheckRow[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [extracted, setExtracted] = useState<string | null>(null);
  const [unlock, setUnlock] = useState<ProofUnlockProgress | null>(null);
  const unlocking = useRef(false);
  const shown = useRef({ path, password });
  shown.current = { path, password };

  useEffect(() => {
    if (!busy) return;
    const end = onProofUnlockProgress((progress) => {
      unlocking.current = true;
      setUnlock(progress);
    });
    return () => {
      end();
      setUnlock(null);
      if (unlocking.current) void stopProofUnlocks();
    };
  }, [busy]);

  function done() {
    unlocking.current = false;
    setBusy(false);
  }

  async function choose() {
    setError(null);
    const chosen = await chooseProofFile();
    if (!chosen.ok) return setError(errorText(chosen.error, "The file could not be chosen."));
    if (chosen.value === null) return;
    setPath(chosen.value);
    setRows(null);
  }

  async function check() {
    if (path === null) return;
    onCheck();
    setBusy(true);
    setError(null);
    setRows(null);
    setExtracted(null);
    const checked = await checkProofFile(path, password);
    if (shown.current.path === path && shown.current.password === password) {
      if (checked.ok) setRows(checked.value);
      else setError(errorText(checked.error, "The proof could not be opened."));
    }
    done();
  }

  async function extract() {
    if (path === null) return;
    setBusy(true);
    setError(null);
    setExtracted(null);
    const saved = await extractProofOriginal(path, password);
    if (!saved.ok) setError(errorText(saved.error, "The original could not be extracted."));
    else if (saved.value !== null) setExtracted(saved.value);
    done();
  }

  const ready = path !== null && password !== "";
  return (
    <section className="proof-open" aria-label="Open proof">
      <h2>Open proof</h2>
      <button type="button" className="proof-quiet" onClick={choose}>
        {path === null ? "Choose a .qvrproof file" : "Choose another .qvrproof"}
      </button>
      {path !== null && <p className="proof-note proof-path">{path}</p>}
      <label className="proof-field">
        <span>PASSWORD</span>
        <input
          type="password"
          aria-label="Password"
          name="password"
          autoComplete="off"
          value={password}
          onChange={(event) => {
            setPassword(normalisePassword(event.currentTarget.value));
            setRows(null);
            setError(null);
            setExtracted(null);
          }}
        />
      </label>
      <p className="proof-note">Paste the password from Send proof. A whole link works too.</p>
      <button type="button" disabled={!ready || busy} onClick={check}>
        {busy ? "Checking…" : "Open and check"}
      </button>
      {unlock !== null && (
        <p className="proof-note" role="status">
          {unlockProgressText(unlock)}{" "}
          <button type="button" className="proof-quiet" onClick={() => void stopProofUnlocks()}>
            Stop
          </button>
        </p>
      )}
      {error !== null && (
        <p className="proof-error" role="alert">
          {error}
        </p>
      )}
      {rows !== null && rows.length > 0 && (
        <>
          <ul className="proof-rows">
            {rows.map((row, index) => (
              <li key={index}>{`${row.name} — ${row.status}. ${row.detail}`}</li>
            ))}
          </ul>
          <p className="proof-note">
            A passing check confirms this file and its signed record. It does not prove the physical scene was true.
          </p>
        </>
      )}
      {ready && rows !== null && (
        <button type="button" className="proof-quiet" disabled={busy} onClick={extract}>
          Extract original
        </button>
      )}
      {extracted !== null && (
        <p className="proof-note">{`Original saved to ${extracted}. Drop that file as the suspect to confirm the digest.`}</p>
      )}
    </section>
  );
}
