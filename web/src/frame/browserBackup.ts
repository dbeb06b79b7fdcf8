export const BROWSER_BACKUP_FAILED = "The browser backup could not be imported.";

export function browserBackupNotice(count: number): string {
  if (count === 0) return "Nothing new to import. Items already in this Archive are kept as they are.";
  return `Imported ${count} item${count === 1 ? "" : "s"} from the browser. They are marked Imported — unsigned.`;
}
