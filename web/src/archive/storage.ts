import type { Archive } from "../data/types";

export const READ_ONLY_TEXT =
  "This drive is read-only, so a Quorvaneed package cannot be saved there. Linux opens some NTFS drives as read-only. Choose a folder on this computer, or on an ExFAT or ext4 drive.";
export const PACKAGE_FOLDER = "ZizaroduDava Archive";
const THIS_COMPUTER = "This computer";

export interface StorageView {
  storage: string;
  directory: string;
  offline: boolean;
  readOnly: boolean;
  packageFolder: string | null;
}

// The drive's name in a path on a removable drive: /Volumes/<name>, /media/<user>/<name> (or /media/<name>),
// /run/media/<user>/<name> and /mnt/<name>.
export function volumeName(path: string): string | null {
  const parts = path.replace(/\\/g, "/").split("/");
  const at = (index: number) => (parts[index] ?? "").trim() || null;
  if (parts[0] !== "") return null;
  if (parts[1] === "Volumes" || parts[1] === "mnt") return at(2);
  if (parts[1] === "run" && parts[2] === "media") return at(4);
  if (parts[1] === "media") return parts.length > 3 ? at(3) : at(2);
  return null;
}

// Where an Archive keeps its packages, as the storage block and drawer show it.
export function storageView(archive: Archive, defaultRoot: string | null): StorageView {
  const path = (archive.storagePath ?? "").trim();
  if (path === "") {
    const root = (defaultRoot ?? "").trim();
    return {
      storage: THIS_COMPUTER,
      directory: root === "" ? "The Archive folder on this computer" : root,
      offline: false,
      readOnly: false,
      packageFolder: null,
    };
  }
  const offline = archive.driveOnline === false;
  return {
    storage: volumeName(path) ?? THIS_COMPUTER,
    directory: archive.storagePath ?? path,
    offline,
    readOnly: !offline && archive.storageWritable === false,
    packageFolder: PACKAGE_FOLDER,
  };
}
