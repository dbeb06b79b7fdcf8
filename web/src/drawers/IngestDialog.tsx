export function IngestDialog() { return null; }
