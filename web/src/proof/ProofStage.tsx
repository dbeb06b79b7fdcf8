import { useEffect, useMemo, useRef, useState } from "react";
import { useSearchParams } from "react-router-dom";
import { onSuspectDrop } from "../data/events";
import { alteredSamplePath, chooseSuspect } from "../data/proofs";
import type { Asset } from "../data/types";
import { isDesktop } from "../platform/bridge";
import { errorText } from "../platform/errorText";
import { useWorkspace } from "../workspace/context";
import { selectedAsset } from "../workspace/selected";
import { OpenProofPanel } from "./OpenProofPanel";
import { Picker } from "./Picker";
import {
  WELCOME_SAMPLE,
  archiveFilter,
  archiveOptions,
  baseAssetId,
  baseLine,
  listedAssets,
  otherFiles,
  type PickerChoice,
  type ProofParams,
} from "./picker";
import { ResultSection } from "./ResultSection";
import { nameOfPath } from "./result";
import { SuspectBar } from "./SuspectBar";
import { useComparison } from "./useComparison";
import "./proof.css";

const PICK_NOTE = "Pick a Quorvaneed file, then a suspect. The digest is computed on this computer.";

function pathOfFile(file: File): string | null {
  const path = (file as File & { path?: unknown }).path;
  return typeof path === "string" && path !== "" ? path : null;
}

export function ProofStage() {
  const workspace = useWorkspace();
  const { snapshot, asset: current, select, proofResult, setProofResult } = workspace;
  const [search] = useSearchParams();
  const params: ProofParams = {
    archive: search.get("archive") ?? "",
    asset: search.get("asset") ?? "",
    suspect: search.get("suspect") ?? "",
  };
  const [choice, setChoice] = useState<PickerChoice>({ archive: null, asset: null });
  const comparison = useComparison(setProofResult);

  const baseId = baseAssetId(choice, params, current?.id ?? null);
  const baseChosen = choice.asset !== null || params.asset !== "" || selectedAsset(workspace) !== null;
  const base = useMemo(
    () => (baseId === "" ? null : (snapshot.assets.find((a) => a.id === baseId) ?? null)),
    [snapshot, baseId],
  );
  const filter = archiveFilter(snapshot, choice, params);
  const listed = useMemo(() => listedAssets(snapshot, filter), [snapshot, filter]);
  const archives = useMemo(() => archiveOptions(snapshot), [snapshot]);
  const others = base === null ? [] : otherFiles(listed, base.id);

  // The drop listener compares against the base current when the event arrives.
  const baseNow = useRef<Asset | null>(base);
  baseNow.current = base;
  const compare = comparison.compare;

  useEffect(
    () =>
      onSuspectDrop((paths) => {
        const path = paths[0];
        const target = baseNow.current;
        if (path === undefined || path === "" || target === null) return;
        void compare(target.id, { name: nameOfPath(path), path });
      }),
    [compare],
  );

  // The suspect named in the address is compared once per visit, as soon as there is a base asset.
  const urlSuspectUsed = useRef(false);
  useEffect(() => {
    if (urlSuspectUsed.current || params.suspect === "" || base === null) return;
    urlSuspectUsed.current = true;
    void compare(base.id, { name: nameOfPath(params.suspect), path: params.suspect });
  }, [params.suspect, base, compare]);

  function pickArchive(id: string) {
    setChoice({ archive: id, asset: "" });
    comparison.forget();
    setProofResult(null);
  }

  // A proof being checked is the question on screen now: an earlier comparison's verdict would stand beside it.
  function openProof() {
    comparison.forget();
    setProofResult(null);
  }

  function pickAsset(picked: Asset) {
    setChoice((was) => ({ ...was, asset: picked.id }));
    select(picked.id);
    comparison.forget();
    setProofResult(null);
  }

  async function chooseFile() {
    if (base === null) return;
    const chosen = await chooseSuspect();
    if (!chosen.ok) return comparison.fail(errorText(chosen.error, "The file could not be chosen."));
    if (chosen.value === null || !chosen.value.localPath) return;
    await compare(base.id, { name: chosen.value.filename, path: chosen.value.localPath });
  }

  async function tryAltered() {
    if (base === null) return;
    const sample = await alteredSamplePath();
    if (!sample.ok) return comparison.fail(errorText(sample.error, "The altered sample is not available."));
    await compare(base.id, { name: nameOfPath(sample.value), path: sample.value });
  }

  function compareFile(file: File) {
    if (base === null) return;
    void compare(base.id, { name: file.name, path: pathOfFile(file) });
  }

  const idle = !comparison.busy && base !== null;
  return (
    <div className="proof-stage">
      <Picker
        archives={archives}
        archiveId={filter}
        listed={listed}
        baseId={baseId}
        onArchive={pickArchive}
        onAsset={pickAsset}
      />
      <SuspectBar
        canChoose={idle}
        canTryAltered={idle && base?.origin === WELCOME_SAMPLE}
        onChoose={chooseFile}
        onTryAltered={tryAltered}
        onFile={compareFile}
      />
      {base !== null && <p className="proof-base-line">{baseLine(base, baseChosen)}</p>}
      {base !== null && others.length > 0 && (
        <section className="proof-others">
          <p className="proof-note">Or pick another Quorvaneed file in this Archive:</p>
          {others.map((other) => (
            <button
              key={other.id}
              type="button"
              className="proof-quiet"
              onClick={() => void compare(base.id, { name: other.filename, assetId: other.id })}
            >
              {other.filename}
            </button>
          ))}
        </section>
      )}
      {comparison.error !== null && (
        <p className="proof-error" role="alert">
          {comparison.error}
        </p>
      )}
      {proofResult !== null ? (
        <ResultSection result={proofResult} base={base} suspectName={comparison.suspectName} />
      ) : (
        <p className="proof-note">{PICK_NOTE}</p>
      )}
      {isDesktop() && <OpenProofPanel onCheck={openProof} />}
    </div>
  );
}
