import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { MemoryRouter } from "react-router-dom";
import { afterEach, expect, test } from "vitest";
import { shelfModel } from "../src/archive/shelfModel";
import type { Snapshot } from "../src/data/types";
import { Shelves } from "../src/home/Shelves";
import { makeAsset } from "./fakeCore";
import "./harness";

let root: Root | null = null;

afterEach(async () => {
  await act(async () => root?.unmount());
  root = null;
  document.body.replaceChildren();
});

async function showShelves(snapshot: Snapshot): Promise<string[]> {
  const edited: string[] = [];
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () =>
    root?.render(
      <MemoryRouter>
        <Shelves shelves={shelfModel(snapshot).libraries} onNew={() => undefined} onEdit={(id) => edited.push(id)} />
      </MemoryRouter>,
    ),
  );
  return edited;
}

const cabinets = () => [...document.querySelectorAll(".home-cabinet")];
const PNG = "data:image/png;base64,iVBORw0KGgo=";

test("with no library, a collection of an unknown library gives only the Unshelved cabinet, without Edit, to /archive", async () => {
  await showShelves({
    version: 2,
    libraries: [],
    collections: [{ id: "col-loose", name: "Loose", createdAt: "t", libraryId: "lib-gone", fields: [] }],
    archives: [{ id: "arc-loose", name: "Loose", collectionId: "col-loose", fields: [], createdAt: "t", sortOrder: 0,
                 driveOnline: true, storageWritable: true }],
    assets: [makeAsset({ collectionId: "col-loose", archiveId: "arc-loose" })],
  });
  expect(cabinets()).toHaveLength(1);
  const [cabinet] = cabinets();
  expect(cabinet.querySelector(".home-cabinet-name")?.textContent).toBe("Unshelved");
  expect(cabinet.querySelector("a")?.getAttribute("href")).toBe("/archive");
  expect(cabinet.querySelector(".home-cabinet-counts")?.textContent).toBe("1 Archive · 1 file");
  expect(cabinet.querySelector(".home-cabinet-edit")).toBeNull();
});

test("a cabinet shows its monogram, counts, three fields, a four-cell mosaic and Edit", async () => {
  const fields = ["A", "B", "C", "D"].map((key) => ({ key, value: `${key.toLowerCase()}1` }));
  const edited = await showShelves({
    version: 2,
    libraries: [{ id: "lib/court", name: "Court files", description: "Open matters", accent: "#D4A84B", fields,
                  createdAt: "t", sortOrder: 0 }],
    collections: [{ id: "col-1", name: "One", createdAt: "t", libraryId: "lib/court", fields: [] }],
    archives: ["a1", "a2"].map((id, i) => ({ id, name: id, collectionId: "col-1", fields: [], createdAt: "t", sortOrder: i,
                                             driveOnline: true, storageWritable: true })),
    assets: [
      makeAsset({ collectionId: "col-1", archiveId: "a1", sealedAt: "2026-12-02T00:00:00Z", thumbnailDataUrl: PNG }),
      makeAsset({ collectionId: "col-1", archiveId: "a2", sealedAt: "2026-12-01T00:00:00Z", thumbnailDataUrl: "javascript:x" }),
    ],
  });
  const [cabinet] = cabinets();
  expect(cabinet.querySelector("a")?.getAttribute("href")).toBe("/archive?library=lib%2Fcourt");
  expect(cabinet.querySelector(".home-monogram")?.textContent).toBe("CF");
  expect(cabinet.querySelector(".home-cabinet-description")?.textContent).toBe("Open matters");
  expect(cabinet.querySelector(".home-cabinet-counts")?.textContent).toBe("2 Archives · 2 files");
  expect([...cabinet.querySelectorAll(".home-cabinet-fields span")].map((f) => f.textContent)).toEqual(["A: a1", "B: b1", "C: c1"]);
  const cells = [...cabinet.querySelectorAll(".home-mosaic-cell")];
  expect(cells).toHaveLength(4);
  expect(cells.map((c) => c.getAttribute("src"))).toEqual([PNG, null, null, null]);
  expect(cells[0].getAttribute("loading")).toBe("lazy");
  await act(async () => cabinet.querySelector<HTMLButtonElement>(".home-cabinet-edit")?.click());
  expect(edited).toEqual(["lib/court"]);
});
