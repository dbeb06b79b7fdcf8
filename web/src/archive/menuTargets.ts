import { UNSHELVED } from "../data/constants";
import { libraryOfCollection } from "../data/shelf";
import type { Asset, Snapshot } from "../data/types";

export interface MoveTarget {
  id: string;
  label: string;
  disabled: boolean;
}

// Every Archive a file may be moved to: its own and those on a disconnected drive are shown but disabled.
export function moveTargets(snapshot: Snapshot, asset: Asset): MoveTarget[] {
  const libraryNames = new Map(snapshot.libraries.map((library) => [library.id, library.name]));
  const collections = new Map(snapshot.collections.map((c) => [c.id, c]));
  return snapshot.archives.map((archive) => {
    const collection = collections.get(archive.collectionId);
    const libraryId = collection === undefined ? UNSHELVED : libraryOfCollection(snapshot, collection);
    const library = libraryNames.get(libraryId);
    const offline = archive.driveOnline === false;
    return {
      id: archive.id,
      label: `${library !== undefined ? `${library} / ` : ""}${archive.name}${offline ? " · drive not connected" : ""}`,
      disabled: archive.id === asset.archiveId || offline,
    };
  });
}
