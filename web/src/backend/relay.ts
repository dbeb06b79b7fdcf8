import { bridge, isDesktop } from "../platform/bridge";
import { CLOUD_NOT_CONFIGURED, SIGN_IN_TO_ANCHOR } from "./relayResult";
import { accessToken } from "./session";

export const RELAY_TIMEOUT_MS = 20_000;

export interface RelayAnswer {
  ok: boolean;
  payload: unknown;
  status: number;
}

export function relayAddress(base: string): string {
  return `${base.replace(/\/$/, "")}/functions/v1/qvd-anchor`;
}

// Posts a body to the anchor relay with the session's token. Missing settings or session answer at once; no
// network or the time-out throws.
export async function relayPost(body: unknown): Promise<RelayAnswer> {
  const settings = isDesktop() ? bridge().backend : null;
  if (settings === null) return { ok: false, payload: { error: CLOUD_NOT_CONFIGURED }, status: 0 };
  const token = await accessToken();
  if (token === null) return { ok: false, payload: { error: SIGN_IN_TO_ANCHOR }, status: 401 };

  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), RELAY_TIMEOUT_MS);
  try {
    const response = await fetch(relayAddress(settings.url), {
      method: "POST",
      headers: { Authorization: `Bearer ${token}`, apikey: settings.key, "Content-Type": "application/json" },
      body: JSON.stringify(body),
      signal: abort.signal,
    });
    const text = await response.text();
    let payload: unknown = null;
    try {
      payload = JSON.parse(text);
    } catch {
      payload = null;
    }
    return { ok: response.ok, payload, status: response.status };
  } finally {
    clearTimeout(timer);
  }
}
