import {
  DESCRIPTION_LENGTH,
  FIELD_KEY_LENGTH,
  FIELD_VALUE_LENGTH,
  MAX_FIELDS,
  NAME_LENGTH,
} from "./constants";
import { cutText } from "../labels/cut";
import { safeAccent } from "./safeValues";
import type { MetaField } from "./types";

// What the pages send for names and texts. Lengths are UTF-16 code units; a cut never splits a surrogate pair.

function collapsed(text: string, length: number): string {
  return cutText(text.replace(/\s+/g, " ").trim(), length);
}

// A library, collection or Archive name; empty when nothing is left (the caller refuses it).
export function normaliseName(text: string): string {
  return collapsed(text, NAME_LENGTH);
}

export function normaliseTitle(text: string): string {
  return collapsed(text, NAME_LENGTH);
}

export function normaliseDescription(text: string): string {
  return cutText(text.replace(/\r\n/g, "\n").trim(), DESCRIPTION_LENGTH);
}

function colour(trimmed: string): string {
  return safeAccent(trimmed).toUpperCase();
}

export function normaliseLibraryAccent(text: string): string {
  return colour(text.trim());
}

// An Archive may have no accent of its own: an empty one is sent as "".
export function normaliseArchiveAccent(text: string): string {
  const trimmed = text.trim();
  return trimmed === "" ? "" : colour(trimmed);
}

export function normaliseMonogram(text: string): string {
  return (text.match(/[A-Za-z0-9]/g) ?? []).slice(0, 2).join("").toUpperCase();
}

export function normaliseFields(fields: readonly MetaField[]): MetaField[] {
  const kept: MetaField[] = [];
  const keys = new Set<string>();
  for (const field of fields) {
    if (kept.length === MAX_FIELDS) break;
    const key = collapsed(field.key, FIELD_KEY_LENGTH);
    const value = collapsed(field.value, FIELD_VALUE_LENGTH);
    if (key === "" || value === "" || keys.has(key.toLowerCase())) continue;
    keys.add(key.toLowerCase());
    kept.push({ key, value });
  }
  return kept;
}
