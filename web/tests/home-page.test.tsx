import { act } from "react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { Asset, Library } from "../src/data/types";
import { closePage, openPage, press, removeBridge, until } from "./harness";
import { FakeCore, makeAsset, txHash } from "./fakeCore";
import { KEY, signIn, startStandIn } from "./standIn";

const HOME: Library = { id: "lib-home", name: "Home", accent: "#00D26A", fields: [], createdAt: "t", sortOrder: 0 };

function catalogue(assets: Asset[] = [], libraries: Library[] = [HOME]) {
  return {
    version: 2,
    libraries,
    collections: [{ id: "col-general", name: "General", createdAt: "t", libraryId: "lib-home", fields: [] }],
    archives: [{ id: "arc-welcome", name: "Welcome", collectionId: "col-general", fields: [], createdAt: "t",
                 sortOrder: 0, driveOnline: true, storageWritable: true }],
    assets,
  };
}

const text = (selector: string) => document.querySelector(selector)?.textContent ?? "";
const texts = (selector: string) => [...document.querySelectorAll(selector)].map((e) => e.textContent ?? "");
const menuOpen = () => document.querySelector("nav[aria-label='Menu']") !== null;

let core: FakeCore;

beforeEach(() => {
  window.localStorage.clear();
  core = new FakeCore(null);
});
afterEach(async () => {
  await closePage();
  removeBridge();
});

// Runs `signedIn` with the core on backend settings of a stand-in, signed in there; `arrange` scripts the core first.
async function withBackend(arrange: () => void, signedIn: () => Promise<void>): Promise<void> {
  const standIn = await startStandIn();
  try {
    await closePage();
    removeBridge();
    core = new FakeCore({ url: standIn.url, key: KEY });
    arrange();
    await signIn(standIn, "lee@example.com");
    await signedIn();
  } finally {
    standIn.close();
  }
}

async function openHome(): Promise<void> {
  await openPage("/home");
  await until(() => core.commands().includes("list_local_archive") && text(".home-hero h1") !== "", "the listing");
  await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
}

describe("home", () => {
  test("a first run in the desktop marks it done and stays home", async () => {
    core.answer("list_local_archive", catalogue());
    await openHome();
    expect(window.localStorage.getItem("quorvane_onboarded")).toBe("desktop");
    expect(window.location.pathname).toBe("/home");
    expect(text(".home-eyebrow")).toBe("Local Archive");
    expect(text(".home-hero h1")).toBe("Anchor the Original.");
    expect(text(".home-film p")).toBe("Nothing Quorvaneed yet.");
    expect(text(".home-foot")).toBe("Anchor the Original. Change the file. Break the match. Verify it yourself.");
  });

  // The re-check goes to the relay, which may take seconds or never answer: the page shows the listing at once, and
  // the anchor the relay confirms when it does.
  test("a pending anchor's re-check does not hold the page up", async () => {
    const pending = makeAsset({ id: "p1", filename: "harbour.jpg", anchorReference: txHash(1) });
    let confirm = () => undefined as void;
    const relay = new Promise<void>((resolve) => (confirm = resolve));
    const arrange = () => {
      core.answer("list_local_archive", catalogue([pending]));
      core.answer("verify_anchor", async () => {
        await relay;
        return { ...pending, sealStatus: "anchored-polygon" };
      });
    };
    await withBackend(arrange, async () => {
      await openHome();
      await until(() => core.commands().includes("verify_anchor"), "the re-check");
      expect(texts(".home-film-name")).toEqual(["harbour.jpg"]);
      expect(texts(".home-chip")).toEqual(["0 Anchored", "1 Pending Anchor", "0 Quorvaneed — Local"]);
      await act(async () => confirm());
      await until(() => texts(".home-chip")[0] === "1 Anchored", "the confirmed anchor");
    });
  });

  test("the cards come with their pictures: the store's are asked for and waited for first", async () => {
    const store = (id: string) => `thumbnail://localhost/${id}?v=0123456789abcdef`;
    const assets = [makeAsset({ id: "a", filename: "a.jpg", thumbnailDataUrl: store("a") }),
                    makeAsset({ id: "b", filename: "b.jpg", thumbnailDataUrl: "data:image/jpeg;base64,/9j/2wBD" })];
    core.answer("list_local_archive", catalogue(assets));
    const asked: HTMLImageElement[] = [];
    vi.spyOn(HTMLImageElement.prototype, "src", "set").mockImplementation(function (this: HTMLImageElement, source: string) {
      if (source === store("a")) asked.push(this);
    });
    try {
      await openPage("/home");
      await until(() => asked.length === 1, "the picture asked for");
      expect(texts(".home-film-name")).toEqual([]);
      await act(async () => asked[0].dispatchEvent(new Event("load")));
      await until(() => texts(".home-film-name").length === 2, "the cards");
    } finally {
      vi.restoreAllMocks();
    }
  });

  test("an existing flag is kept", async () => {
    window.localStorage.setItem("quorvane_onboarded", "browser");
    core.answer("list_local_archive", catalogue());
    await openHome();
    expect(window.localStorage.getItem("quorvane_onboarded")).toBe("browser");
  });

  test("1,234 assets give the grouped total, the chips and the last seal's age", async () => {
    const now = Date.now();
    const assets = Array.from({ length: 1234 }, (_, i) =>
      makeAsset({
        sealedAt: new Date(now - (i + 1) * 3600_000).toISOString(),
        sealStatus: i < 2 ? "anchored-polygon" : "sealed-local",
        anchorReference: i < 5 ? txHash(i + 1) : null,
      }),
    );
    core.answer("list_local_archive", catalogue(assets));
    await openHome();
    expect(text(".home-eyebrow")).toBe("Welcome back");
    expect(text(".home-hero h1")).toBe("1,234 Quorvaneed");
    expect(texts(".home-chip")).toEqual(["2 Anchored", "3 Pending Anchor", "1,229 Quorvaneed — Local"]);
    expect(text(".home-hero-line")).toBe("Last Quorvane 1 hour ago.");
  });

  test("no empty Archive is shown while the listing has not answered", async () => {
    let answer = () => undefined as void;
    const listed = new Promise<void>((resolve) => (answer = resolve));
    core.answer("list_local_archive", async () => {
      await listed;
      return catalogue([makeAsset({ filename: "harbour.jpg" })]);
    });
    await openPage("/home");
    await until(() => core.commands().includes("list_local_archive"), "the listing asked for");
    expect(document.querySelector(".home-hero, .home-shelves, .home-film")).toBeNull();
    await act(async () => answer());
    await until(() => text(".home-hero h1") === "1 Quorvaneed", "the listing");
  });

  test.each([
    ["The Archive folder is not readable.", "The Archive folder is not readable."],
    ["", "The Archive could not be opened."],
  ])("a failed listing (%j) is said above the empty hero", async (refusal, shown) => {
    core.refuse("list_local_archive", refusal);
    await openPage("/home");
    await until(() => document.querySelector(".home-failure") !== null, "the failure");
    expect(text(".home-failure")).toBe(shown);
    expect(text(".home-hero h1")).toBe("Anchor the Original.");
    expect(text(".home-shelves p")).toContain("No libraries yet.");
    expect(text(".home-film p")).toBe("Nothing Quorvaneed yet.");
  });

  test("the film strip shows the 12 newest with their links and lines", async () => {
    const assets = Array.from({ length: 14 }, (_, i) =>
      makeAsset({ sealedAt: `2026-12-${String(i + 1).padStart(2, "0")}T10:00:00.000Z`, byteSize: 1536 }),
    );
    assets[13] = { ...assets[13], origin: "welcome-sample", sealStatus: "anchored-polygon", anchorReference: txHash(1) };
    assets[12] = { ...assets[12], archiveId: undefined, anchorReference: txHash(2) };
    core.answer("list_local_archive", catalogue(assets));
    await openHome();
    const cards = [...document.querySelectorAll<HTMLAnchorElement>(".home-film-card")];
    expect(cards).toHaveLength(12);
    expect(texts(".home-film-name")[0]).toBe(assets[13].filename);
    expect(texts(".home-film-line").slice(0, 3)).toEqual([
      "1.50 KB · Sample · Anchored",
      "1.50 KB · Pending Anchor",
      "1.50 KB · Quorvaneed — Local",
    ]);
    expect(cards[0].getAttribute("href")).toBe(`/archive?archive=arc-welcome&asset=${assets[13].id}`);
    expect(texts(".home-film-name")).not.toContain(assets[1].filename);
  });

  test("leaving home clears the phone-origin cookie", async () => {
    document.cookie = "quorvane_src=ios; path=/";
    core.answer("list_local_archive", catalogue());
    await openHome();
    expect(document.cookie).toContain("quorvane_src=ios");
    await closePage();
    expect(document.cookie).not.toContain("quorvane_src");
  });
});

describe("the menu", () => {
  beforeEach(async () => {
    core.answer("list_local_archive", catalogue());
    await openHome();
  });

  test("lists the five pages with their hints, and no account without a session", async () => {
    expect(text(".home-menu-toggle")).toBe("☰  Menu");
    await press("☰  Menu");
    expect(text(".home-menu-toggle")).toBe("✕  Menu");
    const links = [...document.querySelectorAll<HTMLAnchorElement>(".home-menu-link")];
    expect(links.map((l) => [l.getAttribute("href"), l.querySelector("span")?.textContent, l.querySelector("small")?.textContent])).toEqual([
      ["/archive", "Archive", "Browse Libraries, collections, and Archives"],
      ["/proof-studio", "Proof Studio", "Compare a Quorvaneed original to a suspect file"],
      ["/certificate-studio", "Certificate Studio", "Quorvane a file and prepare a package"],
      ["/certificate", "Certificate", "Make a PDF certificate"],
      ["/home", "Home", "Libraries, collections, and recently Quorvaneed"],
    ]);
    expect(document.querySelector(".home-menu-account")).toBeNull();
    expect(document.querySelector(".home-menu-sign-out")).toBeNull();
  });

  test("closes on Escape and on a press outside, not on a press inside", async () => {
    const pressOn = (target: Element) =>
      act(async () => {
        target.dispatchEvent(new MouseEvent("pointerdown", { bubbles: true }));
      });
    const key = (init: KeyboardEventInit) =>
      act(async () => {
        (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, ...init }));
      });
    const toggle = document.querySelector<HTMLButtonElement>(".home-menu-toggle")!;
    toggle.focus();
    await press("☰  Menu");
    // The open menu holds the focus as a drawer does, and gives it back to its toggle.
    expect(document.activeElement?.textContent).toContain("Archive");
    await key({ key: "Tab", shiftKey: true });
    expect(document.activeElement?.closest(".home-menu-drawer")).not.toBeNull();
    await key({ key: "Escape" });
    expect(menuOpen()).toBe(false);
    expect(document.activeElement).toBe(toggle);

    await press("☰  Menu");
    await pressOn(document.querySelector(".home-menu-link small")!);
    expect(menuOpen()).toBe(true);
    await pressOn(document.querySelector(".home-hero")!);
    expect(menuOpen()).toBe(false);
  });

  test("with backend settings, signing out goes to the sign-in page", async () => {
    await withBackend(() => core.answer("list_local_archive", catalogue()), async () => {
      await openHome();
      await press("☰  Menu");
      expect(texts(".home-menu button").at(-1)).toBe("Sign out");
      await press("Sign out");
      await until(() => window.location.pathname === "/login", "the sign-in page");
    });
  });
});
