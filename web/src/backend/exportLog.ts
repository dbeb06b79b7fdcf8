import type { Asset } from "../data/types";
import { backendClient, backendConfigured } from "../shell/backend";
import { registerDevice } from "./device";
import { sessionUserId } from "./session";

export type ExportKind = "certificate_pdf" | "proof_package";
// Not logged, with the reason to tell the user; null where there is nothing to tell: a build without a backend
// keeps no record and offers no sign-in.
export type ExportLogged = { logged: true } | { logged: false; reason: string | null };

const SAMPLE_PACKAGE = /^QVN-[0-9]{4}-[0-9]{4}$/;

function notLogged(reason: string | null): ExportLogged {
  return { logged: false, reason };
}

// Keeps a record of a certificate or proof export at the backend: the seal's record (left as it is when it
// exists) and one export row. `digest` is the certificate PDF's SHA-256, null for a proof export.
export async function logExport(asset: Asset, kind: ExportKind, digest: string | null): Promise<ExportLogged> {
  if (!backendConfigured()) return notLogged(null);
  if (SAMPLE_PACKAGE.test(asset.id)) return notLogged("Sample packages are not recorded.");
  try {
    const userId = await sessionUserId();
    if (userId === null) return notLogged("Sign in to keep a record of this export.");
    const deviceId = await registerDevice();
    const packageId = asset.id.slice(0, 64);
    const client = backendClient();

    const saved = await client.from("qvd_seal_records").upsert(
      {
        user_id: userId,
        package_id: packageId,
        sha256: asset.sha256.toLowerCase(),
        media_kind: asset.mediaKind === "pdf" ? "document" : asset.mediaKind,
        byte_size: asset.byteSize,
        sealed_at: asset.sealedAt,
        device_id: deviceId,
      },
      { onConflict: "user_id,package_id", ignoreDuplicates: true },
    );
    if (saved.error !== null) return notLogged("The Quorvane record could not be saved.");

    const found = await client.from("qvd_seal_records").select("id").eq("package_id", packageId).limit(1).maybeSingle();
    const sealId = found.error === null ? (found.data as { id?: unknown } | null)?.id : undefined;
    if (sealId === undefined || sealId === null) return notLogged("The Quorvane record could not be found.");

    const inserted = await client.from("qvd_certificate_exports").insert({
      user_id: userId,
      seal_id: sealId,
      export_kind: kind,
      device_id: deviceId,
      package_sha256: digest,
    });
    if (inserted.error !== null) return notLogged("The export record could not be saved.");
    return { logged: true };
  } catch {
    return notLogged("The export record could not be saved.");
  }
}
