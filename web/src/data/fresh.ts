// New ids and times for records the pages make: random UUID v4 and UTC ISO text with milliseconds.
export interface Fresh {
  id(): string;
  now(): string;
}

export const fresh: Fresh = {
  id: () => crypto.randomUUID(),
  now: () => new Date().toISOString(),
};
