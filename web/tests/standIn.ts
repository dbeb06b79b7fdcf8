// @ts-expect-error: a plain Node module without types
import { startStandIn as start } from "../../tests/backend-standin/standin.mjs";
import { backendClient } from "../src/shell/backend";

export const KEY = "publishable-test-key";

export interface LoggedRequest {
  method: string;
  path: string;
  query: Record<string, string>;
  body: Record<string, unknown>;
  text: string;
  headers: Record<string, string>;
}

export interface StandIn {
  url: string;
  log: LoggedRequest[];
  codeFor(email: string): string | null;
  script(entry: Record<string, unknown>): void;
  rows(table: string): Record<string, unknown>[];
  macCopies: { userId: string; fingerprints: string[] }[];
  close(): Promise<void>;
}

export function startStandIn(): Promise<StandIn> {
  return start({ key: KEY });
}

// Signs in through the real client, as the sign-in page does; answers the user's id.
export async function signIn(standIn: StandIn, email = "alice@example.com"): Promise<string> {
  const auth = backendClient().auth;
  await auth.signInWithOtp({ email });
  const { data, error } = await auth.verifyOtp({ email, token: standIn.codeFor(email) ?? "", type: "email" });
  if (error !== null || data.user === null) throw new Error(`sign-in failed: ${error?.message}`);
  return data.user.id;
}

// Requests the pages made, without preflights and test controls.
export function requests(standIn: StandIn, path: string): LoggedRequest[] {
  return standIn.log.filter((entry) => entry.method !== "OPTIONS" && entry.path === path);
}
