export const BROWSER_BACKUP_FAILED = "The browser backup could not be imported.";

// `newLibraries` names the libraries the import made: the backup brings its own, and the items go into them.
export function browserBackupNotice(count: number, newLibraries: readonly string[] = []): string {
  if (count === 0) return "Nothing new to import. Items already in this Archive are kept as they are.";
  const into = newLibraries.length === 0 ? "" : ` into the new ${newLibraries.length === 1 ? "library" : "libraries"} ${namesText(newLibraries)}`;
  if (count === 1) return `Imported 1 item from the browser${into}. It is marked Imported — unsigned.`;
  return `Imported ${count} items from the browser${into}. They are marked Imported — unsigned.`;
}

// “A”, “A” and “B”, “A”, “B” and “C”.
function namesText(names: readonly string[]): string {
  const quoted = names.map((name) => `“${name}”`);
  return quoted.length === 1 ? quoted[0] : `${quoted.slice(0, -1).join(", ")} and ${quoted[quoted.length - 1]}`;
}
