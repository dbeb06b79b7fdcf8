export const CERTIFICATE_STATEMENT =
  "This certificate records the cryptographic SHA-256 digest of the file at the stated UTC time. It does not attest physical scene truth or hardware state.";

// The desktop edition signs every seal it makes; imported and restored ones carry no signature of this device.
export function certificateSignatureLine(asset: { origin?: string }, desktop: boolean): string {
  if (asset.origin === "browser-import") return "Unsigned — imported from a browser Archive";
  if (asset.origin === "backup-restore") return "Unsigned — restored from a backup";
  return desktop ? "Signed proof available from Send proof" : "Unsigned — made in the browser";
}
