import { useEffect, useRef, useState, type FormEvent } from "react";
import { safeThumbnail } from "../data/safeValues";
import { hashFile } from "../labels/sha256";
import { sizeText } from "../labels/sizes";
import { errorText } from "../platform/errorText";
import { useWorkspace } from "../workspace/context";
import { generateSample, type GeneratedSample } from "./sampleMedia";
import { SAMPLES, sampleById, type Sample } from "./samples";

type IngestState = "idle" | "generating" | "hashing" | "settled";

function packages(n: number): string {
  return n === 1 ? `${n} package` : `${n} packages`;
}

// Loads a file or a generated sample and computes its digest in this window. The bytes exist only in the page,
// and no command of the core seals bytes it does not hold, so the dialog seals nothing and never says it did:
// files reach the Archive through "+ Quorvane files" or a drop.
export function IngestDialog() {
  const { snapshot, collectionId, pendingSample, closeIngest, addCollection } = useWorkspace();
  const [state, setState] = useState<IngestState>("idle");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [generated, setGenerated] = useState<GeneratedSample | null>(null);
  const [file, setFile] = useState<File | null>(null);
  const [digest, setDigest] = useState<string | null>(null);
  const [percent, setPercent] = useState(0);
  const [chosen, setChosen] = useState<string | null>(
    collectionId !== "all" ? collectionId : (snapshot.collections[0]?.id ?? null),
  );
  const [naming, setNaming] = useState(false);
  const [newName, setNewName] = useState("");
  const generation = useRef(0);

  async function load(sample: Sample) {
    const run = ++generation.current;
    setBusy(true);
    setError(null);
    setDigest(null);
    setState("generating");
    try {
      const made = await generateSample(sample);
      if (run !== generation.current) return;
      setGenerated(made);
      setFile(made.file);
      const named = snapshot.collections.find((c) => c.name === sample.collectionName);
      if (named !== undefined) setChosen(named.id);
      setState("hashing");
    } catch (failure) {
      if (run !== generation.current) return;
      setState("idle");
      setError(errorText(failure, "The sample could not be generated."));
    } finally {
      if (run === generation.current) setBusy(false);
    }
  }

  useEffect(() => {
    const sample = sampleById(pendingSample);
    if (sample !== undefined) void load(sample);
    // Generated once, when the dialog opens with a sample.
  }, []);

  useEffect(() => {
    if (file === null) return;
    let current = true;
    setDigest(null);
    setPercent(0);
    setState("hashing");
    hashFile(file, (read, total) => current && setPercent(total === 0 ? 100 : Math.round((read / total) * 100))).then(
      (hex) => {
        if (!current) return;
        setDigest(hex);
        setState("settled");
      },
      () => {
        if (!current) return;
        setState("idle");
        setError("The digest could not be computed on this machine.");
      },
    );
    return () => {
      current = false;
    };
  }, [file]);

  function pick(picked: File | undefined) {
    if (picked === undefined) return;
    generation.current += 1;
    setBusy(false);
    setError(null);
    setGenerated(null);
    setFile(picked);
  }

  async function create(event: FormEvent) {
    event.preventDefault();
    const name = newName.trim();
    if (name === "") return;
    try {
      setChosen(await addCollection(name));
      setNaming(false);
      setNewName("");
    } catch {
      // The workspace leaves the collections as they were.
    }
  }

  const sample = generated?.sample ?? null;
  const thumbnail = safeThumbnail(generated?.thumbnail);
  const sizeLine =
    file === null
      ? "or choose a file from this computer. Video up to 2 GB. Audio up to 1 GB."
      : `${sample !== null ? `${sample.catalogMegabytes.toFixed(1)} MB` : sizeText(file.size)} · ${
          sample?.badge ?? (file.type !== "" ? file.type : "local file")
        }${sample !== null ? " · thumbnail extracted" : ""}`;
  const stateText = state === "settled" ? "Settled" : state === "idle" ? "Waiting" : "Computing";

  return (
    <div className="drawers-backdrop">
      <section className="drawers-panel drawers-dialog" role="dialog" aria-modal="true" aria-label="Ingest & Quorvane">
        <div className="drawers-actions">
          <h2 className="drawers-title">Ingest &amp; Quorvane</h2>
          <button type="button" onClick={closeIngest}>
            Close
          </button>
        </div>
        <h3>Quorvane a local package</h3>
        <p className="drawers-note">
          The digest is computed on this machine, then the Quorvaneed package returns to its collection.
        </p>

        <div className="drawers-file">
          {thumbnail !== null ? <img src={thumbnail} alt="" /> : <div className="drawers-file-empty">Drop a file</div>}
          <div>
            <p>{file?.name ?? "Drop local video, audio, photo, or exhibit PDF"}</p>
            <p className="drawers-note">{sizeLine}</p>
            {sample !== null && <p className="drawers-note">{sample.source}</p>}
          </div>
        </div>
        <label className="drawers-field">
          <span>Choose a file</span>
          <input type="file" aria-label="Choose a file" onChange={(event) => pick(event.target.files?.[0])} />
        </label>

        <div role="group" aria-label="Ingest Sample Media">
          <p className="drawers-note">Load sample media</p>
          <div className="drawers-samples">
            {SAMPLES.map((s) => (
              <button
                key={s.id}
                type="button"
                aria-pressed={sample?.id === s.id}
                disabled={busy}
                onClick={() => void load(s)}
              >
                {s.label}
              </button>
            ))}
          </div>
        </div>

        <div>
          <p>
            Streaming digest · <span>{stateText}</span>
          </p>
          <div className="drawers-bar">
            <div style={{ width: `${state === "settled" ? 100 : percent}%` }} />
          </div>
          <p className="drawers-digest">{digest ?? "SHA-256 appears here as the file is read."}</p>
          <p className="drawers-note">SHA-256 · 64 hex · computed on this machine</p>
        </div>

        <div>
          <p>Collection</p>
          <div className="drawers-collections">
            {snapshot.collections.map((c) => (
              <button key={c.id} type="button" aria-pressed={c.id === chosen} onClick={() => setChosen(c.id)}>
                <span>{c.name}</span>{" "}
                <span className="drawers-note">
                  {c.id === chosen ? "Selected" : packages(snapshot.assets.filter((a) => a.collectionId === c.id).length)}
                </span>
              </button>
            ))}
            <button type="button" onClick={() => setNaming(true)}>
              New collection <span className="drawers-note">Name it when Quorvaneing</span>
            </button>
          </div>
          {naming && (
            <form className="drawers-actions" onSubmit={(event) => void create(event)}>
              <input aria-label="New collection" value={newName} onChange={(event) => setNewName(event.target.value)} />
              <button type="submit">Create</button>
            </form>
          )}
        </div>

        {error !== null && (
          <p className="drawers-alert" role="alert">
            {error}
          </p>
        )}
        <p className="drawers-note">
          A file loaded here stays in this window and is not Quorvaneed. To Quorvane a file into the Archive, use +
          Quorvane files or drop it on the window.
        </p>
      </section>
    </div>
  );
}
