// "0x" and exactly 64 hex digits of either case, once trimmed.
export function isTransactionHash(text: unknown): boolean {
  return typeof text === "string" && /^0x[0-9a-fA-F]{64}$/.test(text.trim());
}
