// "met" or "not met" for a line's goal; a benchmark that said "not met" ends with exit status 1, so that
// scripts/bench.sh fails.
export function verdict(met: boolean): string {
  if (!met) process.exitCode = 1;
  return met ? "met" : "not met";
}
