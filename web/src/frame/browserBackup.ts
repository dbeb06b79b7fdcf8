export const BROWSER_BACKUP_FAILED = "The browser backup could not be imported.";

export function browserBackupNotice(count: number): string {
  if (count === 0) return "Nothing new to import. Items already in this Archive are kept as they are.";
  if (count === 1) return "Imported 1 item from the browser. It is marked Imported — unsigned.";
  return `Imported ${count} items from the browser. They are marked Imported — unsigned.`;
}
