import { listen } from "../platform/events";
import type { ArchiveMoveProgress, AssetMoveProgress, PhoneImportProgress, ProofUnlockProgress } from "./types";

export type Unsubscribe = () => void;

// Subscribes to a core or shell event and answers, at once, the function that ends the subscription: fit to be
// an effect's clean-up. When the element goes away before the shell confirmed the subscription, it is ended as
// soon as it is. A subscription that cannot be made is ignored.
function subscribe<T>(event: string, listener: (payload: T) => void): Unsubscribe {
  let ended = false;
  let stop: (() => void) | null = null;
  new Promise<() => void>((resolve) => resolve(listen<T>(event, (payload) => !ended && listener(payload)))).then(
    (unlisten) => {
      if (ended) unlisten();
      else stop = unlisten;
    },
    () => undefined,
  );
  return () => {
    if (ended) return;
    ended = true;
    stop?.();
    stop = null;
  };
}

export function onAssetMoveProgress(listener: (progress: AssetMoveProgress) => void): Unsubscribe {
  return subscribe("asset-move-progress", listener);
}

export function onArchiveMoveProgress(listener: (progress: ArchiveMoveProgress) => void): Unsubscribe {
  return subscribe("archive-move-progress", listener);
}

export function onPhoneImportProgress(listener: (progress: PhoneImportProgress) => void): Unsubscribe {
  return subscribe("phone-import-progress", listener);
}

export function onProofUnlockProgress(listener: (progress: ProofUnlockProgress) => void): Unsubscribe {
  return subscribe("proof-unlock-progress", listener);
}

// A drive was mounted or unmounted somewhere on the system: the Archives' drive flags may have changed.
export function onDrivesChanged(listener: () => void): Unsubscribe {
  return subscribe("drives-changed", () => listener());
}

export interface WindowDrag {
  enter(count: number): void;
  leave(): void;
  drop(paths: string[]): void; // already granted to the core by the shell
}

// Files dragged over the window and dropped on it.
export function onWindowDrag(drag: WindowDrag): Unsubscribe {
  const ends = [
    subscribe<{ count?: unknown }>("zd-drag-enter", (p) => drag.enter(typeof p?.count === "number" ? p.count : 0)),
    subscribe("zd-drag-leave", () => drag.leave()),
    subscribe<{ paths?: unknown }>("zd-drag-drop", (p) =>
      drag.drop(Array.isArray(p?.paths) ? p.paths.filter((path): path is string => typeof path === "string") : []),
    ),
  ];
  return () => ends.forEach((end) => end());
}

const SUSPECT_DROP = "quorvane-suspect-drop";

// Hands paths dropped on a proof page to the proof studio; nothing is sent for an empty drop.
export function sendSuspectDrop(paths: string[]): void {
  if (paths.length === 0) return;
  window.dispatchEvent(new CustomEvent(SUSPECT_DROP, { detail: { paths } }));
}

export function onSuspectDrop(listener: (paths: string[]) => void): Unsubscribe {
  const handle = (event: Event) => {
    const paths = (event as CustomEvent<{ paths?: unknown }>).detail?.paths;
    if (Array.isArray(paths)) listener(paths.filter((path): path is string => typeof path === "string"));
  };
  window.addEventListener(SUSPECT_DROP, handle);
  return () => window.removeEventListener(SUSPECT_DROP, handle);
}
