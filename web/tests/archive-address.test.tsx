import { afterEach, describe, expect, test } from "vitest";
import { addressKey, addressPlan, readAddress, showsLibraryLevel } from "../src/archive/address";
import { unmount } from "./archiveHarness";
import { archive, asset, collection, library, snapshot } from "./archiveFixtures";
import { fakeWorkspace } from "./fakeWorkspace";
import { mountStage, updateStage } from "./archiveStageHarness";

afterEach(unmount);

const catalogue = snapshot({
  libraries: [library("lib")],
  collections: [collection("c1", "lib"), collection("c2", undefined), collection("c3", "gone")],
  archives: [archive("a1", "c1"), archive("a2", "c2")],
  assets: [asset("x1", "2026-10-01T00:00:00.000Z", { archiveId: "a1" }), asset("x2", "2026-10-01T00:00:00.000Z", { archiveId: undefined })],
});

describe("address plan", () => {
  test.each([
    ["asset=x1", [["archive", "a1"], ["select", "x1"]], "x1"],
    ["asset=x1&archive=a2", [["archive", "a2"], ["select", "x1"]], "x1"],
    ["asset=x2", [["select", "x2"]], "x2"],
    ["asset=gone", [["select", "gone"]], "gone"], // no scope change
    ["archive=a2&library=lib", [["archive", "a2"]], null],
    ["library=lib&collection=c1", [["library", "lib"]], null],
    ["collection=c2", [["library", "unshelved"]], null], // a collection without a library
    ["collection=c3", [["library", "unshelved"]], null], // its library is not in the snapshot
    ["collection=c1", [["library", "lib"]], null],
    ["collection=nowhere", [["library", "unshelved"]], null],
    ["", [["library", "all"], ["archive", "all"], ["collection", "all"]], null],
    ["asset=&library=", [["library", "all"], ["archive", "all"], ["collection", "all"]], null],
    ["archive=a%201", [["archive", "a 1"]], null],
  ])("?%s", (query, steps, scrollTarget) => {
    const plan = addressPlan(readAddress(new URLSearchParams(query)), catalogue);
    expect(plan.steps.map((s) => [s.kind, Object.values(s)[1]])).toEqual(steps);
    expect(plan.scrollTarget).toBe(scrollTarget);
  });

  test("key joins library, collection, archive and asset", () => {
    expect(addressKey(readAddress(new URLSearchParams("asset=x&archive=a&library=l")))).toBe("l||a|x");
  });

  test.each([
    ["lib", "all", "", true],
    ["unshelved", "all", "", true],
    ["all", "all", "", false],
    ["lib", "a1", "", false],
    ["lib", "all", "asset=x1", false],
  ])("library %s, Archive %s, ?%s: library level %s", (libraryId, archiveId, query, shown) => {
    expect(showsLibraryLevel(libraryId, archiveId, readAddress(new URLSearchParams(query)))).toBe(shown);
  });
});

describe("applying the address", () => {
  test("waits for the workspace, applies once per address, and again when it changes", async () => {
    const waiting = fakeWorkspace({ snapshot: catalogue });
    await mountStage(waiting, "/archive?collection=c2");
    expect(waiting.setLibrary).not.toHaveBeenCalled();

    const ready = fakeWorkspace({ snapshot: catalogue, ready: true });
    await updateStage(ready);
    expect(ready.setLibrary).toHaveBeenCalledWith("unshelved");
    expect(ready.setLibrary).toHaveBeenCalledTimes(1);

    const again = fakeWorkspace({ snapshot: { ...catalogue }, ready: true, libraryId: "unshelved" });
    await updateStage(again);
    expect(again.setLibrary).not.toHaveBeenCalled();
    // The Unshelved library level opens for that address.
    expect(document.querySelector("h1")?.textContent).toBe("Unshelved");
  });

  test("an address with no parameter clears every scope", async () => {
    const workspace = fakeWorkspace({ snapshot: catalogue, ready: true });
    await mountStage(workspace, "/archive");
    expect(workspace.setLibrary).toHaveBeenCalledWith("all");
    expect(workspace.setArchive).toHaveBeenCalledWith("all");
    expect(workspace.setCollection).toHaveBeenCalledWith("all");
  });

  test("an asset address opens its Archive and selects it", async () => {
    const workspace = fakeWorkspace({ snapshot: catalogue, ready: true });
    await mountStage(workspace, "/archive?asset=x1");
    expect(workspace.setArchive).toHaveBeenCalledWith("a1");
    expect(workspace.select).toHaveBeenCalledWith("x1");
    expect(workspace.setLibrary).not.toHaveBeenCalled();
  });
});
