export const CODE_PROMPT = "Enter the 6-digit code from your email.";
export const SIGN_IN_UNAVAILABLE = "Sign-in is unavailable right now.";
export const CODE_REFUSED = "That code is wrong or has expired. Check the code in your email, or ask for a new one.";

// Whether the backend refused the code itself (wrong, used or expired), rather than failing to answer.
export function codeRefused(failure: { code?: unknown; status?: unknown }): boolean {
  return failure.code === "otp_expired" || failure.status === 403;
}

export function normaliseEmail(email: string): string {
  return email.trim().toLowerCase();
}

// The code without its white space, or null unless exactly six digits remain.
export function normaliseCode(code: string): string | null {
  const bare = code.replace(/\s/g, "");
  return /^[0-9]{6}$/.test(bare) ? bare : null;
}

// "ios" or "android" when the sign-in was opened from the phone app.
export function phoneSource(src: string | null): boolean {
  const value = (src ?? "").trim().toLowerCase();
  return value === "ios" || value === "android";
}
