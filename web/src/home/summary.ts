// TEMPORARY until the shared shelf model lands: the few values the home page reads, computed plainly.
import type { Asset, Snapshot } from "../data/types";
import { filmLabel } from "./film";
import type { HeroFacts } from "./Hero";
import type { CabinetFacts } from "./Shelves";

export interface HomeSummary extends HeroFacts {
  recent: Asset[];
  libraries: CabinetFacts[];
}

export function homeSummary(snapshot: Snapshot): HomeSummary {
  const newest = [...snapshot.assets].sort((a, b) => (a.sealedAt < b.sealedAt ? 1 : a.sealedAt > b.sealedAt ? -1 : 0));
  const counts = { anchored: 0, pending: 0, local: 0 };
  for (const asset of newest) {
    const label = filmLabel(asset);
    if (label === "Anchored") counts.anchored += 1;
    else if (label === "Pending Anchor") counts.pending += 1;
    else counts.local += 1;
  }
  const libraries: CabinetFacts[] = snapshot.libraries.map((library) => {
    const collections = new Set(snapshot.collections.filter((c) => c.libraryId === library.id).map((c) => c.id));
    const assets = newest.filter((a) => collections.has(a.collectionId));
    return {
      id: library.id,
      name: library.name,
      description: library.description,
      accent: library.accent,
      monogram: (library.monogram || library.name).slice(0, 2).toUpperCase(),
      fields: library.fields,
      archiveCount: snapshot.archives.filter((a) => collections.has(a.collectionId)).length,
      count: assets.length,
      mosaic: assets.slice(0, 4).map((a) => ({ id: a.id, thumbnail: a.thumbnailDataUrl, filename: a.filename })),
      synthetic: false,
    };
  });
  return {
    total: newest.length,
    counts,
    lastSealedAt: newest[0]?.sealedAt ?? null,
    recent: newest.slice(0, 12),
    libraries,
  };
}
