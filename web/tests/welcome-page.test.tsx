import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test } from "vitest";
import { closePage, openPage, press, removeBridge, until } from "./harness";
import { FakeCore } from "./fakeCore";
import { KEY, signIn, startStandIn, type StandIn } from "./standIn";
import { DEVICE } from "./coreAnswers";


const text = (selector: string) => document.querySelector(selector)?.textContent ?? "";
function readout(): [string, string][] {
  return [...document.querySelectorAll(".home-readout div")].map((row) => [
    row.querySelector("dt")?.textContent ?? "",
    row.querySelector("dd")?.textContent ?? "",
  ]);
}

afterEach(async () => {
  await closePage();
  removeBridge();
  window.localStorage.clear();
});

describe("welcome without backend settings", () => {
  let core: FakeCore;
  beforeEach(() => {
    core = new FakeCore(null);
  });

  test("shows the finished state, the Archive root, and no account or registration", async () => {
    core.answer("archive_location", "/home/u/.local/share/com.quorvane.file/archive", 1000);
    await openPage("/welcome");
    expect(text("h1")).toBe("Local archive established.");
    expect(text(".home-eyebrow")).toBe("All set");
    expect(text(".home-frame-slot")).toBe("ZizaroduDava");
    expect(window.localStorage.getItem("quorvane_onboarded")).toBe("desktop");
    // The readout is filled when the answers come.
    expect(readout()).toEqual([["Archive", "Local Archive"], ["Location", "This computer"]]);
    await until(() => readout()[1][1].startsWith("/home/u"), "the Archive root");
    expect(readout()).toEqual([["Archive", "Local Archive"], ["Location", "/home/u/.local/share/com.quorvane.file/archive"]]);
    expect(text(".home-welcome h1 + p")).toBe(
      "Your Local Archive is set up on this computer. Quorvane a file whenever you're ready.",
    );
    expect(core.commands()).toEqual(["archive_location"]);
  });

  test.each([
    ["The Archive folder cannot be created.", "The Archive folder cannot be created."],
    ["", "The Archive could not be opened."],
  ])("a failed Archive root (%j) is said in the Location row", async (refusal, shown) => {
    core.refuse("archive_location", refusal);
    await openPage("/welcome");
    await until(() => document.querySelector(".home-readout [role=alert]") !== null, "the failure");
    expect(readout()[1]).toEqual(["Location", shown]);
  });

  test("from the phone app, and going on to home as a new entry clears the cookie", async () => {
    document.cookie = "quorvane_src=Android; path=/";
    core.answer("archive_location", "/a").answer("list_local_archive", { version: 2, libraries: [], collections: [],
                                                                         archives: [], assets: [] });
    await openPage("/welcome");
    expect(text(".home-frame-slot")).toBe("Opened from the DizudaviZez app");
    const before = window.history.length;
    await press("Go to my Archive");
    await until(() => window.location.pathname === "/home", "the home page");
    expect(window.history.length).toBe(before + 1);
    expect(document.cookie).not.toContain("quorvane_src");
  });
});

describe("welcome with a session", () => {
  let standIn: StandIn;
  let core: FakeCore;
  beforeAll(async () => {
    standIn = await startStandIn();
  });
  afterAll(() => standIn.close());
  beforeEach(() => {
    core = new FakeCore({ url: standIn.url, key: KEY });
    core.answer("desktop_device", DEVICE).answer("archive_location", "/archive/root");
  });

  test("names the account and shows the registration", async () => {
    await signIn(standIn, "alice@example.com");
    await openPage("/welcome");
    await until(() => readout().length === 4, "the whole readout");
    expect(readout()).toEqual([
      ["Archive", "Local Archive"],
      ["Location", "/archive/root"],
      ["Account", "alice@example.com"],
      ["This computer", "Registered"],
    ]);
    expect(text(".home-welcome h1 + p")).toBe(
      "Your Local Archive is set up on this computer and linked to your account. Quorvane a file whenever you're ready.",
    );
    expect(standIn.rows("qvd_devices")).toHaveLength(1);
  });

  test("a failed registration leaves the row out", async () => {
    core.refuse("desktop_device", "no device");
    await signIn(standIn, "bob@example.com");
    await openPage("/welcome");
    await until(() => readout().length === 3, "the account row");
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(readout().map(([name]) => name)).toEqual(["Archive", "Location", "Account"]);
  });

  test("the home menu names the account", async () => {
    core.answer("list_local_archive", { version: 2, libraries: [], collections: [], archives: [], assets: [] });
    await signIn(standIn, "carol@example.com");
    await openPage("/home");
    await until(() => document.querySelector(".home-menu-toggle") !== null, "the home page");
    await press("☰  Menu");
    await until(() => document.querySelector(".home-menu-account") !== null, "the account");
    expect(text(".home-menu-account small")).toBe("carol@example.com");
  });
});
