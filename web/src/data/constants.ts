// Catalogue values the pages share with the core and with one another.
export const CATALOGUE_VERSION = 2;
export const DEFAULT_LIBRARY = "Home";
export const DEFAULT_COLLECTION = "General";
export const DEFAULT_ARCHIVE = "Welcome";
export const DEFAULT_ACCENT = "#00D26A";
export const UNSHELVED = "unshelved";
// The core's refusal for an Archive whose drive is away.
export const DRIVE_NOT_CONNECTED = "This Archive's drive is not connected.";
// How the synthetic library of collections without a library is shown.
export const UNSHELVED_NAME = "Unshelved";

// Lengths count UTF-16 code units, the pages' text unit.
export const NAME_LENGTH = 80;
export const DESCRIPTION_LENGTH = 280;
export const MAX_FIELDS = 12;
export const FIELD_KEY_LENGTH = 40;
export const FIELD_VALUE_LENGTH = 200;

export const MAX_PHONE_FILES = 1000;
export const RECHECK_PER_LISTING = 8;
export const RECHECK_PAUSE_MS = 30_000;
