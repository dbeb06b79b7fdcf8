import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test } from "vitest";
// @ts-expect-error: a plain Node module without types
import { startStandIn } from "../../tests/backend-standin/standin.mjs";
import { SESSION_KEY } from "../src/shell/backend";
import { signOut } from "../src/shell/signOut";
import { button, closePage, field, installBridge, openPage, press, removeBridge, statusText, type, until,
         type FakeBridge } from "./harness";

const KEY = "publishable-test-key";
const CODE_PROMPT = "Enter the 6-digit code from your email.";

interface StandIn {
  url: string;
  log: { method: string; path: string; body: Record<string, unknown>; headers: Record<string, string> }[];
  codeFor(email: string): string | null;
  script(entry: Record<string, unknown>): void;
  sessionsOf(email: string): number;
  close(): Promise<void>;
}

let standIn: StandIn;
let bridge: FakeBridge;

beforeAll(async () => {
  standIn = await startStandIn({ key: KEY });
});
afterAll(() => standIn.close());
beforeEach(() => {
  standIn.log.length = 0;
  bridge = installBridge({ url: standIn.url, key: KEY });
});
afterEach(async () => {
  await closePage();
  removeBridge();
});

const calls = (path: string) => standIn.log.filter((entry) => entry.path === `/auth/v1/${path}` && entry.method !== "OPTIONS");

async function requestCode(email: string): Promise<string> {
  await openPage("/login");
  await type("email", email);
  await press("Email a code");
  await until(() => statusText() === CODE_PROMPT, "the code prompt");
  return standIn.codeFor(email.trim().toLowerCase()) ?? "";
}

describe("sign-in", () => {
  test("an address with spaces and capitals signs in lower-cased, with a spaced code, and the session is kept in the keyring", async () => {
    const code = await requestCode("  Alice@Example.COM ");
    expect(document.activeElement).toBe(field("code"));
    await type("code", code.split("").join(" "));
    await press("Sign in");
    await until(() => window.location.pathname === "/home", "the home page");
    expect(calls("otp").map((c) => c.body.email)).toEqual(["alice@example.com"]);
    expect(calls("verify").map((c) => [c.body.email, c.body.token, c.body.type])).toEqual([["alice@example.com", code, "email"]]);
    expect(calls("otp")[0].headers.apikey).toBe(KEY);
    expect(JSON.parse(bridge.stored.get(SESSION_KEY) ?? "{}").user.email).toBe("alice@example.com");
    expect(window.localStorage.getItem(SESSION_KEY)).toBeNull();
  });

  test.each(["12345", "1234567", "12345a", "      "])("the code %j is refused without asking the backend", async (typed) => {
    await requestCode("bob@example.com");
    await type("code", typed);
    await press("Sign in");
    expect(statusText()).toBe(CODE_PROMPT);
    expect(document.querySelector("[role=alert]")?.textContent).toBe(CODE_PROMPT);
    expect(calls("verify")).toEqual([]);
  });

  test("a wrong code says so in the user's words and keeps the typed code", async () => {
    const code = await requestCode("carol@example.com");
    const wrong = code === "000000" ? "111111" : "000000";
    await type("code", wrong);
    await press("Sign in");
    await until(() => document.querySelector("[role=alert]") !== null, "the alert");
    expect(statusText()).toBe("That code is wrong or has expired. Check the code in your email, or ask for a new one.");
    expect(field("code").value).toBe(wrong);
    expect(window.location.pathname).toBe("/login");
  });

  test("an unreachable backend shows the failure's message", async () => {
    await openPage("/login");
    standIn.script({ path: "/auth/v1/otp", cut: true });
    await type("email", "dave@example.com");
    await press("Email a code");
    await until(() => document.querySelector("[role=alert]") !== null, "the alert");
    expect(statusText()).not.toBe("");
    expect(button("Sign in").disabled).toBe(true);
  });

  test("a rate limit answer is shown as the backend words it", async () => {
    await openPage("/login");
    standIn.script({ path: "/auth/v1/otp", status: 429, body: { code: 429, error_code: "over_email_send_rate_limit", msg: "Email rate limit exceeded" } });
    await type("email", "erin@example.com");
    await press("Email a code");
    await until(() => document.querySelector("[role=alert]") !== null, "the alert");
    expect(statusText()).toBe("Email rate limit exceeded");
  });

  test("both buttons wait while a code is being sent", async () => {
    await openPage("/login");
    standIn.script({ path: "/auth/v1/otp", delay: 400 });
    await type("email", "fay@example.com");
    await press("Email a code");
    expect(button("Sending…").disabled).toBe(true);
    expect(button("Sign in").disabled).toBe(true);
    await until(() => statusText() === CODE_PROMPT, "the code prompt");
  });

  test("an invalid address is refused by the field itself", async () => {
    await openPage("/login");
    await type("email", "not an address");
    await press("Email a code");
    expect(document.querySelector("[role=alert]")?.textContent).not.toBe("");
    expect(calls("otp")).toEqual([]);
  });

  test("the phone wording and the failure note follow the address", async () => {
    await openPage("/login?src=%20IOS%20&error=auth");
    expect(document.body.textContent).toContain("Finish setting up your Local Archive.");
    expect(document.body.textContent).toContain("That sign-in link could not be confirmed. Request a new one.");
    await openPage("/login");
    expect(document.body.textContent).toContain("Sign in to your Archive on this computer.");
    expect(document.body.textContent).not.toContain("That sign-in link");
    expect(statusText()).toBe("Email a code, then sign in with that code.");
  });

  test("a safe next address is where the sign-in leads", async () => {
    await openPage("/login?next=%2Farchive%3Fasset%3DX");
    await type("email", "gus@example.com");
    await press("Email a code");
    await until(() => statusText() === CODE_PROMPT, "the code prompt");
    await type("code", standIn.codeFor("gus@example.com") ?? "");
    await press("Sign in");
    await until(() => window.location.pathname === "/archive", "the archive");
    expect(window.location.search).toBe("?asset=X");
  });

  test("a keyring that cannot write keeps the session for this run only", async () => {
    bridge.failWrites = true;
    const code = await requestCode("hal@example.com");
    await type("code", code);
    await press("Sign in");
    await until(() => window.location.pathname === "/home", "the home page");
    expect(bridge.stored.size).toBe(0);
    // Home marks the first run done; nothing else may be written there.
    expect(Object.keys(window.localStorage).filter((key) => key !== "quorvane_onboarded")).toEqual([]);
  });
});

describe("gate and sign-out", () => {
  test("a page behind the gate sends a signed-out user to sign-in, without a history entry", async () => {
    const before = window.history.length;
    await openPage("/archive");
    await until(() => window.location.pathname === "/login", "the sign-in page");
    expect(window.history.length).toBe(before);
    expect(document.querySelector(".archive-stage")).toBeNull();
  });

  test("signing out ends the session at the backend and in the keyring", async () => {
    const code = await requestCode("ida@example.com");
    await type("code", code);
    await press("Sign in");
    await until(() => window.location.pathname === "/home", "the home page");
    expect(standIn.sessionsOf("ida@example.com")).toBe(1);
    const navigated: string[] = [];
    await signOut(((to: string) => navigated.push(to)) as never);
    expect(navigated).toEqual(["/login"]);
    expect(standIn.sessionsOf("ida@example.com")).toBe(0);
    expect(bridge.stored.has(SESSION_KEY)).toBe(false);
    expect(calls("logout").map((c) => (c as unknown as { query: { scope: string } }).query.scope)).toEqual(["global"]);
  });

  test("a stored session opens the gated page", async () => {
    const code = await requestCode("jo@example.com");
    await type("code", code);
    await press("Sign in");
    await until(() => window.location.pathname === "/home", "the home page");
    await openPage("/archive");
    await until(() => document.querySelector(".archive-stage") !== null, "the archive page");
  });
});

describe("the session lock", () => {
  test("a signed-in window takes no Web Lock for its session: a lock within the page serves", async () => {
    const locks: string[] = [];
    const request = (name: string, ...rest: unknown[]) => {
      locks.push(name);
      return Promise.resolve((rest[rest.length - 1] as (lock: unknown) => unknown)({ name, mode: "exclusive" }));
    };
    Object.defineProperty(navigator, "locks", { value: { request }, configurable: true });
    try {
      const code = await requestCode("lee@example.com");
      await type("code", code);
      await press("Sign in");
      await until(() => window.location.pathname === "/home", "the home page");
      await openPage("/archive");
      await until(() => document.querySelector(".archive-stage") !== null, "the archive page");
      expect(locks).toEqual([]);
    } finally {
      delete (navigator as { locks?: unknown }).locks;
    }
  });
});

describe("without backend settings", () => {
  beforeEach(() => {
    installBridge(null);
  });

  test("the gate admits every page and sign-in is unavailable", async () => {
    await openPage("/archive");
    expect(document.querySelector(".archive-stage")).not.toBeNull();
    await openPage("/login");
    await type("email", "kim@example.com");
    await press("Email a code");
    expect(statusText()).toBe("Sign-in is unavailable right now.");
  });
});

describe("pages", () => {
  test("an unknown route shows the not-found page and its title", async () => {
    await openPage("/nowhere");
    expect(document.querySelector("h1")?.textContent).toBe("404");
    expect(document.title).toBe("404: This page could not be found.");
  });

  test("without the bridge a page shows the error screen", async () => {
    removeBridge();
    await openPage("/login");
    expect(document.querySelector("h1")?.textContent).toBe("This page couldn’t load");
    expect(button("Reload")).toBeTruthy();
    expect(button("Back")).toBeTruthy();
  });
});
