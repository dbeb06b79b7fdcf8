// "v0.1.5 · 1a2b3c4 · 2026-12-14 14:35 ET": formed when the pages are built, in US Eastern time.
export function buildLabel(version: string, revision: string, builtAt: Date): string {
  const parts = new Intl.DateTimeFormat("en-US", {
    timeZone: "America/New_York",
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
    hour: "2-digit",
    minute: "2-digit",
    hourCycle: "h23",
  }).formatToParts(builtAt);
  const part = (type: Intl.DateTimeFormatPartTypes) => parts.find((p) => p.type === type)?.value ?? "";
  const time = `${part("year")}-${part("month")}-${part("day")} ${part("hour")}:${part("minute")}`;
  return `v${version} · ${revision} · ${time} ET`;
}
