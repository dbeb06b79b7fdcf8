// The 64 lowercase hex digits of a SHA-256 or transaction hash text (trimmed, lower-cased, one leading "0x"
// removed), or null.
export function hexDigits64(text: string): string | null {
  let digits = text.trim().toLowerCase();
  if (digits.startsWith("0x")) digits = digits.slice(2);
  return /^[0-9a-f]{64}$/.test(digits) ? digits : null;
}

// A transaction hash in its one stored form, "0x" and 64 lowercase hex digits, or null.
export function normaliseTxHash(text: string): string | null {
  const digits = hexDigits64(text);
  return digits === null ? null : `0x${digits}`;
}
