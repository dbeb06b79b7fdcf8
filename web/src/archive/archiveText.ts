import type { Archive, Asset } from "../data/types";
import { THIS_COMPUTER, storageView } from "../workspace/storageView";

// Texts of the Archive page built from catalogue values. Dates are shown in UTC, the zone of the month and day
// keys that group the files, so a file never shows under the neighbouring month or day.

const MONTH = new Intl.DateTimeFormat("en-US", { month: "long", year: "numeric", timeZone: "UTC" });
const WEEKDAY = new Intl.DateTimeFormat("en-US", { weekday: "short", timeZone: "UTC" });
const MONTH_YEAR = new Intl.DateTimeFormat("en-US", { month: "short", year: "numeric", timeZone: "UTC" });
const NUMBER = new Intl.NumberFormat("en-US");

function parsed(sealedAt: string): Date | null {
  const date = new Date(sealedAt);
  return Number.isNaN(date.getTime()) ? null : date;
}

export function monthLabel(sealedAt: string): string {
  const date = parsed(sealedAt);
  return date === null ? sealedAt.slice(0, 7) : MONTH.format(date);
}

export interface DayParts {
  weekday: string;
  day: string;
  monthYear: string;
}

export function dayParts(sealedAt: string): DayParts {
  const date = parsed(sealedAt);
  if (date === null) return { weekday: "", day: sealedAt.slice(0, 10), monthYear: "" };
  return { weekday: WEEKDAY.format(date), day: String(date.getUTCDate()), monthYear: MONTH_YEAR.format(date) };
}

export function grouped(n: number): string {
  return NUMBER.format(n);
}

// "1 file", "2,000 files".
export function counted(n: number, one: string, many: string): string {
  return `${grouped(n)} ${n === 1 ? one : many}`;
}

// Where the files of the Archive line are kept: " on this computer", " on {drive}" when they are all on one drive,
// and nothing when they are on several places.
export function placeText(archives: readonly Archive[]): string {
  const places = new Set(archives.map((archive) => storageView(archive, null).storage));
  if (places.size > 1) return "";
  const [place = THIS_COMPUTER] = places;
  return place === THIS_COMPUTER ? " on this computer" : ` on ${place}`;
}

// The first two distinct collection names of the day's files, the number of further ones, and the file count.
export function dayTitle(assets: readonly Asset[], collectionName: (id: string) => string | undefined): string {
  const names: string[] = [];
  for (const asset of assets) {
    const name = collectionName(asset.collectionId) ?? "Archive";
    if (!names.includes(name)) names.push(name);
  }
  const more = names.length > 2 ? ` +${names.length - 2}` : "";
  return `${names.slice(0, 2).join(" · ")}${more} · ${counted(assets.length, "file", "files")}`;
}

// The upper-cased first four characters of the extension, or of the whole name without one.
export function extensionMark(filename: string): string {
  const dot = filename.lastIndexOf(".");
  return Array.from(dot < 0 ? filename : filename.slice(dot + 1))
    .slice(0, 4)
    .join("")
    .toUpperCase();
}
