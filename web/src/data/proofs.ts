import { checkTransaction } from "../backend/anchor";
import { logExport } from "../backend/exportLog";
import { call } from "./call";
import { callUsingTheKey } from "./keys";
import { archiveLocation, listCatalogue } from "./catalogue";
import { fail, ok, type Result } from "./result";
import type { CheckRow, ComparisonResult, MediaInfo, ProofExport } from "./types";

// Null when the dialog was cancelled.
export function chooseSuspect(): Promise<Result<MediaInfo | null>> {
  return call("choose_suspect");
}

// Compares a suspect file, or another sealed asset, with an asset's sealed original. Without either the original
// would have to be in the page, which the desktop never keeps.
export function compareWithOriginal(
  assetId: string,
  suspectPath: string | null,
  suspectAssetId: string | null,
): Promise<Result<ComparisonResult>> {
  if (!suspectPath && !suspectAssetId) return Promise.resolve(fail("The original file is not stored in this browser."));
  return call("compare_with_original", { assetId, suspectPath, suspectAssetId });
}

// The core keeps the altered copy of the welcome sample in the Archive root's samples folder, where it can be
// compared by path; a copy held by the page could only be compared against a browser store the desktop never fills.
export async function alteredSamplePath(): Promise<Result<string>> {
  const root = await archiveLocation();
  if (!root.ok) return root;
  const folder = typeof root.value === "string" ? root.value.replace(/\/+$/, "") : "";
  if (folder === "") return fail("The altered sample is not available.");
  return ok(`${folder}/samples/welcome-altered.jpg`);
}

export interface ExportedProof extends ProofExport {
  note: string | null; // why the export was not recorded at the backend
}

// Exports a signed proof file; null when the dialog was cancelled. The export is recorded at the backend.
export async function exportProof(assetId: string): Promise<Result<ExportedProof | null>> {
  const exported = await callUsingTheKey<ProofExport | null>("export_qvrproof", { assetId });
  if (!exported.ok) return exported;
  if (exported.value === null) return ok(null);
  const listed = await listCatalogue();
  const asset = listed.ok ? listed.value.assets.find((a) => a.id === assetId) : undefined;
  const logged = asset === undefined ? null : await logExport(asset, "proof_package", null);
  return ok({ ...exported.value, note: logged === null || logged.logged ? null : logged.reason });
}

export function chooseProofFile(): Promise<Result<string | null>> {
  return call("choose_qvrproof");
}

const TRANSACTION_IN_TEXT = /0x[0-9a-fA-F]{64}/;

// A "Public record" row that names a transaction is asked about again at the relay; a pending answer replaces it.
async function recheckPublicRecord(row: CheckRow): Promise<CheckRow> {
  const hash = row.name === "Public record" && typeof row.detail === "string" ? TRANSACTION_IN_TEXT.exec(row.detail) : null;
  if (hash === null) return row;
  const checked = await checkTransaction(hash[0]);
  if (checked.status !== "pending") return row;
  return {
    name: "Public record",
    status: "pending",
    detail: `Polygon transaction ${checked.reference} is queued as Pending Anchor.`,
  };
}

export async function checkProofFile(path: string, unlockKey: string): Promise<Result<CheckRow[]>> {
  const rows = await call<CheckRow[]>("verify_qvrproof", { path, unlockKey });
  if (!rows.ok) return rows;
  return ok(await Promise.all(rows.value.map(recheckPublicRecord)));
}

// The saved path, or null when the dialog was cancelled.
export function extractProofOriginal(path: string, unlockKey: string): Promise<Result<string | null>> {
  return call("extract_qvrproof", { path, unlockKey });
}

// Stops every proof key derivation the core runs now; the command waiting for it answers that it was stopped.
export function stopProofUnlocks(): Promise<Result<null>> {
  return call("stop_proof_unlocks");
}

export function saveCertificatePdf(bytes: Uint8Array, defaultName: string): Promise<Result<string | null>> {
  return call("save_certificate_pdf", { bytes: Array.from(bytes), defaultName });
}
