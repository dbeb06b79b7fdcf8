import { recordPhoneCopies } from "../backend/phoneCopies";
import { call } from "./call";
import { MAX_PHONE_FILES } from "./constants";
import { fail, ok, type Result } from "./result";
import type { PhoneImportResult } from "./types";

// Picks a phone transfer and imports it; null when nothing was picked. The imported and already present files
// are recorded as having a copy on this computer.
export async function importFromPhone(): Promise<Result<PhoneImportResult | null>> {
  const picked = await call<number | null>("pick_phone_transfer");
  if (!picked.ok) return picked;
  const count = picked.value;
  if (count === null || count === 0) return ok(null);
  if (count > MAX_PHONE_FILES) {
    return fail(`This transfer lists ${count} files. Import at most ${MAX_PHONE_FILES} files at a time.`);
  }
  const imported = await call<PhoneImportResult>("import_phone_transfer");
  if (!imported.ok) return imported;
  const copies = [...(imported.value.imported ?? []), ...(imported.value.alreadyPresent ?? [])];
  if (copies.length > 0) await recordPhoneCopies(copies);
  return imported;
}

export function removeTransferFiles(): Promise<Result<number>> {
  return call("remove_transfer_files");
}
