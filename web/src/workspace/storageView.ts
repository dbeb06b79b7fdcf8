import type { Archive } from "../data/types";

export const THIS_COMPUTER = "This computer";
export const PACKAGE_FOLDER = "ZizaroduDava Archive";

export interface StorageView {
  storage: string; // the drive's or folder's name, or "This computer"
  directory: string;
  offline: boolean;
  readOnly: boolean;
  packageFolder: string | null;
}

// The drive's name in a path on a mounted drive: /Volumes/<name>, /mnt/<name>, /run/media/<user>/<name>, and
// /media/<user>/<name> (or /media/<name> when nothing follows it); "" when the path is on no such drive.
export function volumeName(path: string): string {
  const parts = path.replace(/\\/g, "/").split("/");
  if (parts[0] !== "") return "";
  const [, top, second, third, fourth] = parts;
  let name: string | undefined;
  if (top === "Volumes" || top === "mnt") name = second;
  else if (top === "run" && second === "media") name = fourth;
  else if (top === "media") name = third !== undefined && third.trim() !== "" ? third : second;
  return (name ?? "").trim();
}

// The last name in a path, for a folder on no mounted drive's path: a drive mounted elsewhere is known by the
// folder it is mounted on, and a plain folder by its own name; "" for the root.
function folderName(path: string): string {
  const parts = path.replace(/\\/g, "/").split("/").filter((part) => part.trim() !== "");
  return (parts[parts.length - 1] ?? "").trim();
}

// Where an Archive keeps its packages, as its storage block shows it; `defaultRoot` is the Archive root of this
// computer (`archive_location`), when known.
export function storageView(archive: Pick<Archive, "storagePath" | "driveOnline" | "storageWritable">,
                            defaultRoot: string | null | undefined): StorageView {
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
    storage: volumeName(path) || folderName(path) || THIS_COMPUTER,
    directory: archive.storagePath ?? path,
    offline,
    readOnly: !offline && archive.storageWritable === false,
    packageFolder: PACKAGE_FOLDER,
  };
}
