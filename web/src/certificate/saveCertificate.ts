import { logExport } from "../backend/exportLog";
import { listCatalogue } from "../data/catalogue";
import { saveCertificatePdf } from "../data/proofs";
import { fail, ok, type Result } from "../data/result";
import { certificateSignatureLine } from "../labels/certificate";
import { sha256Hex } from "../labels/sha256";
import { statusLabel } from "../labels/status";
import { errorText } from "../platform/errorText";
import { anchorLine, collectionName } from "./assetLines";
import { buildCertificate } from "./builder";
import { certificateFileName } from "./fileName";

export interface CertificateSaved {
  saved: boolean;
  path: string | null;
  note: string | null; // why the export was not recorded at the backend
}

function notMade(message: string): Result<never> {
  return fail(message === "" ? "The certificate could not be made." : `The certificate could not be made. ${message}`);
}

// Builds the certificate of an asset as it stands in the catalogue now, hands it to the save dialog and records
// the export; a failed record does not undo the save, it only comes back as the note.
export async function saveCertificate(assetId: string): Promise<Result<CertificateSaved>> {
  const listed = await listCatalogue();
  if (!listed.ok) return listed;
  const asset = listed.value.assets.find((a) => a.id === assetId);
  if (asset === undefined) return fail("The package is not in this Archive.");

  let bytes: Uint8Array;
  try {
    const built = await buildCertificate({
      filename: asset.filename,
      sha256: asset.sha256,
      sealedAt: asset.sealedAt,
      collection: collectionName(listed.value, asset),
      anchor: anchorLine(asset),
      status: statusLabel(asset),
      title: asset.title,
      description: asset.description,
      signature: certificateSignatureLine(asset, true),
    });
    if (!built.ok) return notMade(built.error);
    bytes = built.value;
  } catch (failure) {
    return notMade(errorText(failure, ""));
  }

  const path = await saveCertificatePdf(bytes, certificateFileName(asset.filename));
  if (!path.ok) return path;
  if (path.value === null) return ok({ saved: false, path: null, note: null });
  const logged = await logExport(asset, "certificate_pdf", sha256Hex(bytes));
  return ok({ saved: true, path: path.value, note: logged.logged ? null : logged.reason });
}
